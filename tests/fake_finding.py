"""The finding and reading side of the fake Basecamp: the account's search, single items (to-dos,
messages, documents, cards, schedule entries) with their comments, and card tables whose columns
list their cards, shaped as Basecamp documents them.

    finding = Finding(fb, ACCOUNT)                    # app_url values under https://3.basecamp.com
    finding.item(7, "todos", {"id": 42, "title": "Book the venue"}, comments=[("Maya Chen", "<div>Done</div>")])
    finding.card_table(7, 700, [("Doing", "Kanban::Column", [{"title": "Fix footer", "steps": [...]}])])
    add_sample_finding(fb, ACCOUNT)                   # the demo's sample account

Items are served at /ACCOUNT/buckets/P/KIND/ID.json, their comments (oldest first, paged as
Basecamp pages them) at /ACCOUNT/buckets/P/recordings/ID/comments.json, and both are found by
/ACCOUNT/search.json, which reads `q` (required; every word must occur in the title or the text,
in any letter case), `type`, `bucket_id`, `per_page` (default 50) and `page`, and marks the words
in `plain_text_content` with <em>, its other text escaped as HTML.
"""

import html
import re
import zlib

from fake_basecamp import _normalise, day, geared, page_answer, paginate, stamp

KIND_TYPES = {"todos": "Todo", "messages": "Message", "documents": "Document", "card_tables/cards": "Kanban::Card",
              "schedule_entries": "Schedule::Entry"}
# The rich-text field of each type; the others keep theirs in `content`.
DESCRIBED = ("Todo", "Schedule::Entry")


def _plain(text):
    return " ".join(html.unescape(re.sub(r"<[^>]*>", " ", text or "")).split())


def _person(who):
    return {"id": zlib.crc32(who.encode()) % 100000, "name": who, "email_address": who.lower().replace(" ", ".") + "@example.com"}


def finding(fb, account, app="https://3.basecamp.com"):
    """The Finding of this fake and account (made on first use, with `app` as the web app's base)."""
    registry = fb.__dict__.setdefault("_finding", {})
    if account not in registry:
        registry[account] = Finding(fb, account, app)
    return registry[account]


class Finding:
    def __init__(self, fb, account, app="https://3.basecamp.com"):
        self.fb, self.account, self.app = fb, account, app
        self.index = []  # every searchable record, in the order registered
        fb.set_handler_answer(f"/{account}/search.json", self._search)
        fb.__dict__.setdefault("_finding", {})[account] = self

    def api(self, path):
        return f"{self.fb.origin}/{self.account}{path}"

    def item(self, pid, kind, fields, comments=(), bucket_name="Project", searchable=True):
        """Serves one item of `kind` (a key of KIND_TYPES) with its comments, [(creator, html)],
        oldest first; returns its document."""
        iid = fields.get("id") or self.fb.next_id()
        kind_type = KIND_TYPES[kind]
        title = fields.get("title", f"{kind_type} {iid}")
        doc = {"id": iid, "status": "active", "type": kind_type, "title": title,
               "created_at": stamp(200), "updated_at": stamp(2),
               "url": self.api(f"/buckets/{pid}/{kind}/{iid}.json"),
               "app_url": f"{self.app}/{self.account}/buckets/{pid}/{kind}/{iid}",
               "bucket": {"id": pid, "name": bucket_name, "type": "Project"},
               "creator": _person("Dana Reyes"), "comments_count": len(comments),
               "comments_url": self.api(f"/buckets/{pid}/recordings/{iid}/comments.json"),
               "content" if kind_type not in DESCRIBED else "description": "", **fields}
        if kind_type == "Message":
            doc.setdefault("subject", title)
        if kind_type in ("Todo",):
            doc.setdefault("content", title)
        self.fb.set_json(f"/{self.account}/buckets/{pid}/{kind}/{iid}.json", doc)
        docs = [self.comment(doc, n, who, text) for n, (who, text) in enumerate(comments)]
        self.fb.set_pages(f"/{self.account}/buckets/{pid}/recordings/{iid}/comments.json", geared(docs))
        if searchable:
            self.index.append(doc)
        return doc

    def adopt(self, doc, comments=()):
        """Serves a document already built elsewhere (a to-do of fake_accounts, say) at its `url`,
        with comments, and makes it searchable."""
        path = doc["url"][len(self.fb.origin):]
        served = {**doc, "comments_count": len(comments),
                  "comments_url": self.api(f"/buckets/{doc['bucket']['id']}/recordings/{doc['id']}/comments.json")}
        self.fb.set_json(path, served)
        docs = [self.comment(served, n, who, text) for n, (who, text) in enumerate(comments)]
        self.fb.set_pages(served["comments_url"][len(self.fb.origin):], geared(docs))
        self.index.append(served)
        return served

    def comment(self, parent, n, who, text):
        cid = self.fb.next_id()
        doc = {"id": cid, "status": "active", "type": "Comment", "title": f"Re: {parent['title']}",
               "created_at": stamp(100 - n), "updated_at": stamp(100 - n), "content": text,
               "creator": _person(who), "bucket": parent["bucket"],
               "parent": {"id": parent["id"], "title": parent["title"], "type": parent["type"],
                          "url": parent["url"], "app_url": parent["app_url"]},
               "url": self.api(f"/buckets/{parent['bucket']['id']}/comments/{cid}.json"),
               "app_url": f"{parent['app_url']}#__recording_{cid}"}
        self.index.append(doc)
        return doc

    def card_table(self, pid, table_id, columns, title="Card Table", bucket_name="Project"):
        """Serves the card table `table_id` of project `pid` (its dock item must name it), with
        columns [(title, type, [card fields])]; each card is an item too, its steps in its own
        document only. Returns the columns as the table document lists them."""
        lists = []
        for col_title, col_type, cards in columns:
            cid = self.fb.next_id()
            cards_path = f"/{self.account}/buckets/{pid}/card_tables/lists/{cid}/cards.json"
            parent = {"id": cid, "title": col_title, "type": col_type}
            docs = [self.item(pid, "card_tables/cards", {"parent": parent, "completed": col_type == "Kanban::DoneColumn",
                                                        "due_on": None, "assignees": [], "steps": [], **c},
                              bucket_name=bucket_name) for c in cards]
            self.fb.set_pages(cards_path, geared([{k: v for k, v in d.items() if k != "steps"} for d in docs]))
            lists.append({"id": cid, "status": "active", "title": col_title, "type": col_type, "color": None,
                          "cards_count": len(docs), "cards_url": self.fb.origin + cards_path})
        self.fb.set_json(f"/{self.account}/buckets/{pid}/card_tables/{table_id}.json", {
            "id": table_id, "status": "active", "title": title, "type": "Kanban::Board",
            "url": self.api(f"/buckets/{pid}/card_tables/{table_id}.json"),
            "app_url": f"{self.app}/{self.account}/buckets/{pid}/card_tables/{table_id}",
            "bucket": {"id": pid, "name": bucket_name, "type": "Project"}, "lists": lists})
        return lists

    def _search(self, req):
        q = {k: v[0] for k, v in req.query.items()}
        words = (q.get("q") or "").lower().split()
        if not words:
            return _normalise(400, {"status": 400, "error": "q is required"})
        wanted = q.get("type", "")
        wanted = "Upload" if wanted == "Attachment" else wanted
        bucket = q.get("bucket_id", "")
        per_page = int(q["per_page"]) if q.get("per_page", "").isdigit() and int(q["per_page"]) > 0 else 50
        hits = []
        for doc in self.index:
            text = _plain(doc.get("description") if doc["type"] in DESCRIBED else doc.get("content"))
            if not all(w in (doc["title"] + " " + text).lower() for w in words):
                continue
            if (wanted and doc["type"] != wanted) or (bucket and str(doc["bucket"]["id"]) != bucket):
                continue
            hits.append({**doc, "plain_text_content": _highlight(text, words)})
        return page_answer(self.fb, req, paginate(hits, per_page))


def _highlight(text, words):
    pattern = re.compile("|".join(re.escape(w) for w in words), re.IGNORECASE)
    out, at = [], 0
    for m in pattern.finditer(text):
        out += [html.escape(text[at:m.start()]), "<em>", html.escape(m.group(0)), "</em>"]
        at = m.end()
    return "".join(out + [html.escape(text[at:])])


def _project(fb, account, name):
    return next(p for p in fb._projects[account] if p["name"] == name)


def add_sample_finding(fb, account):
    """The sample account's searchable, readable side: every to-do of its small projects with a
    discussion on one, a contract among Harbor Launch's documents, its launch party on the
    schedule, and the cards of Website Refresh's card table."""
    f = Finding(fb, account, f"{fb.origin}/app")
    harbor, refresh = _project(fb, account, "Harbor Launch"), _project(fb, account, "Website Refresh")
    talk = {"Book the venue": [
        ("Omar Haddad", "<div>Two venues replied; the harbour hall holds 200.</div>"),
        ("Maya Chen", "<div>Let's take the harbour hall &amp; book it today.</div>"),
        ("Lena Novak", "<div>Booked. The <strong>contract</strong> is in Docs &amp; Files.</div>")]}
    for doc in list(fb._recordings.get(account, [])):
        if doc["type"] == "Todo" and doc["bucket"]["id"] in (harbor["id"], refresh["id"]):
            f.adopt(doc, talk.get(doc["title"], ()))
    hp, hn = harbor["id"], harbor["name"]
    f.item(hp, "documents", {"title": "Venue contract", "content":
                             "<div>The <strong>harbour hall</strong> contract: deposit due two weeks before the "
                             "launch; free cancellation until a month ahead.</div>"},
           comments=[("Omar Haddad", "<div>Signed and sent back.</div>")], bucket_name=hn)
    starts = f"{day(10)}T18:00:00.000Z"
    f.item(hp, "schedule_entries", {"title": "Launch party", "summary": "Launch party", "starts_at": starts,
                                    "ends_at": f"{day(10)}T22:00:00.000Z", "all_day": False,
                                    "participants": [_person(n) for n in ("Maya Chen", "Omar Haddad", "Lena Novak")],
                                    "description": "<div>Drinks on the terrace of the harbour hall.</div>"},
           bucket_name=hn)
    table = next(i for i in refresh["dock"] if i["name"] == "kanban_board")
    rn = refresh["name"]
    f.card_table(refresh["id"], table["id"], [
        ("Triage", "Kanban::Triage", [{"title": "Fix broken footer links"}, {"title": "Dark mode request"}]),
        ("Doing", "Kanban::Column", [
            {"title": "Homepage hero", "due_on": day(4), "assignees": [_person("Lena Novak")],
             "content": "<div>New photo and a shorter headline.</div>",
             "steps": [{"title": "Pick the photo", "completed": True, "due_on": None, "assignees": []},
                       {"title": "Write the headline", "completed": True, "due_on": None, "assignees": []},
                       {"title": "Review with Maya", "completed": False, "due_on": day(3),
                        "assignees": [_person("Maya Chen")]}]},
            {"title": "New logo", "due_on": day(2), "assignees": [_person("Lena Novak"), _person("Maya Chen")]},
            {"title": "Pricing page copy"}]),
        ("Done", "Kanban::DoneColumn", [{"title": f"Old page {n + 1} retired"} for n in range(7)]),
    ], title=table["title"], bucket_name=rn)
