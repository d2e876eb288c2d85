"""Projects for the fake Basecamp, shaped as Basecamp documents them: a dock, to-do sets with
lists, groups and to-dos kept outside lists, message boards, a timeline and card tables; every
collection paged as Basecamp pages it (15, 30, 50, then 100, with X-Total-Count and Link), and
every to-do also listed among the account's recordings.

    fb.add_project(ACCOUNT, {"name": "Apollo", "todolists": [{"name": "Launch", "todos": [...]}]})
    young_project(fb, ACCOUNT), old_project(fb, ACCOUNT)   # the fixture of the report tests
    add_sample(fb)                                           # the demo's sample account
"""

import fake_due
import fake_finding
from fake_basecamp import OMIT, _normalise, day, geared, paginate, page_answer, stamp  # noqa: F401


def _merge(base, overrides):
    for key, value in overrides.items():
        if value is OMIT:
            base.pop(key, None)
        else:
            base[key] = value
    return base


def _pages(items, page_size):
    return paginate(items, page_size) if page_size else geared(items)


def _person(fb, who):
    if isinstance(who, dict):
        return who
    email = who.lower().replace(" ", ".") + "@example.com"
    return {"id": fb.next_id(), "name": who, "email_address": email}


class _Project:
    """What one build_project call knows while it registers the project's documents."""

    def __init__(self, fb, account, pid, name, page_size):
        self.fb, self.account, self.pid, self.page_size = fb, account, pid, page_size
        self.base = f"{fb.origin}/{account}/buckets/{pid}"
        self.app = f"{fb.origin}/app/{account}/buckets/{pid}"
        self.bucket = {"id": pid, "name": name, "type": "Project"}
        self.recordings = []
        self.created = 0  # to-dos are created in the order they are built, a second apart

    def dock_item(self, name, title, kind, over):
        over = over if isinstance(over, dict) else {}
        item_id = over.get("id") or self.fb.next_id()
        return _merge({"id": item_id, "title": title, "name": name, "enabled": True, "position": 1,
                       "url": f"{self.base}/{kind}/{item_id}.json", "app_url": f"{self.app}/{kind}/{item_id}"}, over)

    def serve_pages(self, path, items):
        self.fb.set_pages(path, _pages(items, self.page_size))

    def serve_todos(self, path, docs):
        """A list's or group's to-dos: the open ones, or with completed=true the completed ones."""
        pages = {False: _pages([d for d in docs if not d["completed"]], self.page_size),
                 True: _pages([d for d in docs if d["completed"]], self.page_size)}

        def answer(req):
            done = req.query.get("completed", [""])[0] == "true"
            return page_answer(self.fb, req, pages[done])
        self.fb.set_handler_answer(path, answer)

    def todo(self, fixture, parent, index):
        t = dict(fixture)
        tid = t.pop("id") if "id" in t else self.fb.next_id()
        t["assignees"] = [_person(self.fb, a) for a in t.get("assignees", [])]
        t["creator"] = _person(self.fb, t.get("creator", "Dana Reyes"))
        content = t.get("content", f"To-do {tid}")
        self.created += 1
        doc = _merge({"id": tid, "status": "active", "created_at": stamp(300 - self.created / 3600),
                      "updated_at": stamp(3), "title": content, "type": "Todo",
                      "url": f"{self.base}/todos/{tid}.json", "app_url": f"{self.app}/todos/{tid}",
                      "bucket": self.bucket, "parent": parent, "description": "", "completed": False,
                      "content": content, "starts_on": None, "due_on": None}, t)
        self.recordings.append(doc)
        return doc

    def todo_list(self, fixture, parent_kind="Todolist"):
        """A list, or a group when built from a list's "groups"; returns its document."""
        fixture = dict(fixture)
        lid = fixture.pop("id") if "id" in fixture else self.fb.next_id()
        todos, groups = fixture.pop("todos", []), fixture.pop("groups", [])
        name = fixture.get("name", f"List {lid}")
        todos_path = f"/{self.account}/buckets/{self.pid}/todolists/{lid}/todos.json"
        groups_path = f"/{self.account}/buckets/{self.pid}/todolists/{lid}/groups.json"
        doc = _merge({"id": lid, "status": "active", "created_at": stamp(900), "updated_at": stamp(2),
                      "title": name, "name": name, "type": parent_kind, "description": "", "completed": False,
                      "url": f"{self.base}/todolists/{lid}.json", "todos_url": self.fb.origin + todos_path,
                      "groups_url": self.fb.origin + groups_path, "app_url": f"{self.app}/todolists/{lid}",
                      "bucket": self.bucket}, fixture)
        parent = {"id": lid, "title": name, "type": "Todolist", "url": doc["url"], "app_url": doc["app_url"]}
        self.serve_todos(todos_path, [self.todo(t, parent, i) for i, t in enumerate(todos)])
        self.serve_pages(groups_path, [self.todo_list(g) for g in groups])
        return doc

    def todo_set(self, fixture, over):
        """A to-do set's dock item, document, lists and to-dos kept outside lists."""
        item = self.dock_item("todoset", fixture.get("title", "To-dos"), "todosets", over)
        lists_path = f"/{self.account}/buckets/{self.pid}/todosets/{item['id']}/todolists.json"
        lists = fixture.get("todolists", [])
        self.fb.set_json(f"/{self.account}/buckets/{self.pid}/todosets/{item['id']}.json", _merge(
            {"id": item["id"], "status": "active", "title": item["title"], "type": "Todoset",
             "name": "todoset", "url": item["url"], "app_url": item["app_url"], "bucket": self.bucket,
             "todolists_count": len(lists), "todolists_url": self.fb.origin + lists_path},
            fixture.get("doc", {})))
        self.serve_pages(lists_path, [self.todo_list(ls) for ls in lists])
        parent = {"id": item["id"], "title": item["title"], "type": "Todoset", "url": item["url"],
                  "app_url": item["app_url"]}
        for i, t in enumerate(fixture.get("listless", [])):
            self.todo(t, parent, i)
        return item

    def message_board(self, fixture, over):
        item = self.dock_item("message_board", fixture.get("title", "Message Board"), "message_boards", over)
        messages_path = f"/{self.account}/buckets/{self.pid}/message_boards/{item['id']}/messages.json"
        docs = [self.message(i, m) for i, m in enumerate(fixture.get("messages", []))]
        self.fb.set_json(f"/{self.account}/buckets/{self.pid}/message_boards/{item['id']}.json", _merge(
            {"id": item["id"], "status": "active", "title": item["title"], "type": "Message::Board",
             "url": item["url"], "app_url": item["app_url"], "bucket": self.bucket,
             "messages_count": len(docs), "messages_url": self.fb.origin + messages_path},
            fixture.get("doc", {})))

        def answer(req):
            q = {k: v[0] for k, v in req.query.items()}
            ordered = list(docs)
            if q.get("sort") in ("created_at", "updated_at"):
                ordered.sort(key=lambda d: d.get(q["sort"]) or "", reverse=q.get("direction") != "asc")
            return page_answer(self.fb, req, _pages(ordered, self.page_size))
        self.fb.set_handler_answer(messages_path, answer)
        return item

    def message(self, index, fixture):
        fixture = dict(fixture)
        rid = fixture.pop("id") if "id" in fixture else self.fb.next_id()
        fixture["creator"] = _person(self.fb, fixture.get("creator", "Dana Reyes"))
        subject = fixture.get("subject", f"Post {rid}")
        return _merge({"id": rid, "status": "active", "created_at": stamp(index + 1),
                       "updated_at": stamp(index + 1), "title": subject, "type": "Message",
                       "app_url": f"{self.app}/messages/{rid}", "bucket": self.bucket,
                       "subject": subject, "content": f"<div>{subject}</div>"}, fixture)

    def timeline_entry(self, index, fixture):
        fixture = dict(fixture)
        eid = fixture.pop("id") if "id" in fixture else self.fb.next_id()
        fixture["creator"] = _person(self.fb, fixture.get("creator", "Dana Reyes"))
        title = fixture.get("title", f"Recording {eid}")
        target = self.fb.next_id()
        return _merge({"id": eid, "created_at": stamp(index + 1), "kind": "todo_created",
                       "parent_recording_id": target, "url": f"{self.base}/todos/{target}.json",
                       "app_url": f"{self.app}/todos/{target}", "action": "added a to-do", "target": "To-do",
                       "title": title, "summary_excerpt": "", "bucket": self.bucket}, fixture)

    def card_table(self, fixture):
        item = self.dock_item("kanban_board", fixture.get("title", "Card Table"), "card_tables",
                              fixture.get("dock_item", {}))
        columns = [_merge({"id": self.fb.next_id(), "title": c[0], "type": c[1], "cards_count": c[2],
                           "color": None}, {}) for c in fixture.get("columns", [])]
        self.fb.set_json(f"/{self.account}/buckets/{self.pid}/card_tables/{item['id']}.json",
                         {"id": item["id"], "status": "active", "title": item["title"], "type": "Kanban::Board",
                          "url": item["url"], "app_url": item["app_url"], "bucket": self.bucket,
                          "lists": columns})
        return item


def build_project(fb, account, fixture, page_size=None):
    """Registers a project from fixture, a dict whose keys override the project's fields, except:
    todolists: [{name, todos: [{content, due_on, completed, assignees: [names or dicts]}],
    groups: [{name, todos}]}] and listless: [to-dos kept in the set outside lists], for the first
    to-do set; todosets: [{title, todolists, listless, doc}] for several sets instead;
    messages: [{subject, creator, created_at}] for the first message board; message_boards:
    [{title, messages, doc}] for several; timeline: [{title, summary_excerpt, kind, action,
    creator, created_at, app_url}], newest first; card_table: {title, columns: [(title, type,
    cards_count)]}; todoset / message_board: False to leave the first item out of the dock, or a
    dict overriding its dock item (e.g. {"enabled": False}); todoset_doc / message_board_doc:
    dicts overriding those documents (e.g. {"todolists_url": OMIT}); dock: an explicit dock list.
    Ids are assigned when missing. Collections are paged as Basecamp pages them, or in pages of
    page_size when given. Returns the project document."""
    fixture = dict(fixture)
    pid = fixture.pop("id") if "id" in fixture else fb.next_id()
    name = fixture.get("name", f"Project {pid}")
    p = _Project(fb, account, pid, name, page_size)
    sets = fixture.pop("todosets", None) or [{"todolists": fixture.pop("todolists", []),
                                               "listless": fixture.pop("listless", []),
                                               "doc": fixture.pop("todoset_doc", {})}]
    boards = fixture.pop("message_boards", None) or [{"messages": fixture.pop("messages", []),
                                                      "doc": fixture.pop("message_board_doc", {})}]
    for key in ("todolists", "listless", "todoset_doc", "messages", "message_board_doc"):
        fixture.pop(key, None)
    timeline, dock = fixture.pop("timeline", []), fixture.pop("dock", None)
    first_set, first_board = fixture.pop("todoset", True), fixture.pop("message_board", True)
    card_table = fixture.pop("card_table", None)
    items = [p.message_board(b, first_board if i == 0 else True) for i, b in enumerate(boards)]
    items = [i for n, i in enumerate(items) if n > 0 or first_board is not False]
    set_items = [p.todo_set(s, first_set if i == 0 else True) for i, s in enumerate(sets)]
    items += [i for n, i in enumerate(set_items) if n > 0 or first_set is not False]
    items += [p.dock_item("vault", "Docs & Files", "vaults", {}),
              p.dock_item("schedule", "Schedule", "schedules", {"enabled": False, "position": None})]
    if card_table:
        items.append(p.card_table(card_table))
    project = _merge({"id": pid, "status": "active", "created_at": stamp(2000), "updated_at": stamp(1),
                      "name": name, "description": "", "purpose": "topic",
                      "url": f"{fb.origin}/{account}/projects/{pid}.json",
                      "app_url": f"{fb.origin}/app/{account}/projects/{pid}",
                      "dock": items if dock is None else dock}, fixture)
    fb.set_json(f"/{account}/projects/{pid}.json", project)
    p.serve_pages(f"/{account}/projects/{pid}/timeline.json",
                  [p.timeline_entry(i, e) for i, e in enumerate(timeline)])
    fb.add_recordings(account, p.recordings)
    fb.list_project(account, project, page_size)
    return project


def young_project(fb, account, name="Young Project", pid=None):
    """A young project: 30 to-do lists of 2 open to-dos each, no groups, nothing completed."""
    lists = [{"name": f"Stream {n + 1}", "todos": [
        {"content": f"Task {n + 1}.{k + 1}", "due_on": day((n * 2 + k) % 21 - 7) if (n + k) % 3 else None,
         "assignees": ["Maya Chen"] if k == 0 else []} for k in range(2)]} for n in range(30)]
    fixture = {"name": name, "todolists": lists,
               "messages": [{"subject": f"Update {n + 1}", "creator": "Omar Haddad", "created_at": stamp(n * 20 + 1)}
                            for n in range(6)],
               "timeline": [{"title": f"Task {n + 1}.1", "action": "added a to-do", "created_at": stamp(n * 9 + 1)}
                            for n in range(20)]}
    if pid is not None:
        fixture["id"] = pid
    return fb.add_project(account, fixture)


OLD_OPEN_IN_LISTS = 57  # and 3 kept outside lists: 60 open to-dos
OLD_COMPLETED = 2000


def old_project(fb, account, name="Old Project", pid=None):
    """An old project: two to-do sets of 20 and 10 lists; 57 open to-dos in the lists (one of them in
    a group in each of 5 lists) and 3 kept outside lists, 60 in all; 2,000 completed to-dos; two
    message boards of 150 posts; a timeline of 400 entries over 60 days, newest first."""
    completed_per_list = [OLD_COMPLETED // 30 + (1 if n < OLD_COMPLETED % 30 else 0) for n in range(30)]
    lists = []
    for n in range(30):
        open_todos = [{"content": f"Open {n + 1}.{k + 1}", "due_on": day((n * 3 + k) % 40 - 20) if (n + k) % 4 else None,
                       "assignees": ["Lena Novak"] if k == 0 else []} for k in range(2 if n < 27 else 1)]
        done = [{"content": f"Done {n + 1}.{k + 1}", "due_on": day(-30 - k % 300), "completed": True}
                for k in range(completed_per_list[n])]
        group = []
        if n % 6 == 0:  # lists 1, 7, 13, 19 and 25 keep one open to-do in a group
            group = [{"name": f"Phase {n + 1}", "todos": [open_todos.pop()]}]
        lists.append({"name": f"Area {n + 1}", "todos": done + open_todos, "groups": group})
    listless = [{"content": f"Loose end {k + 1}", "due_on": day(k - 1)} for k in range(3)]
    boards = [{"title": title, "messages": [
        {"subject": f"{title} post {k + 1}", "creator": "Maya Chen", "created_at": stamp(b * 0.5 + k * 9.6 + 1)}
        for k in range(150)]} for b, title in enumerate(("Message Board", "Announcements"))]
    timeline = [{"title": f"Change {k + 1}", "summary_excerpt": f"<div>Note on change {k + 1}</div>" if k % 2 else "",
                 "creator": "Omar Haddad", "created_at": stamp(k * 3.6 + 0.5)} for k in range(400)]
    fixture = {"name": name, "todosets": [{"title": "To-dos", "todolists": lists[:20], "listless": listless},
                                          {"title": "Backlog", "todolists": lists[20:]}],
               "message_boards": boards, "timeline": timeline}
    if pid is not None:
        fixture["id"] = pid
    return fb.add_project(account, fixture)


def add_sample(fb, account=5550001):
    """A realistic account: four small projects with to-do dates relative to today and recent
    activity, one of them tracking its work on a card table, and the young and the old project."""
    fb.account_id, fb.account_name = account, "Northwind Studio"
    maya, omar, lena = "Maya Chen", "Omar Haddad", "Lena Novak"
    fb.add_project(account, {
        "name": "Harbor Launch", "description": "<div>Spring product launch</div>",
        "todolists": [
            {"name": "Launch checklist", "todos": [
                {"content": "Finalize press kit", "due_on": day(-3), "assignees": [maya]},
                {"content": "Book the venue", "due_on": day(-1), "assignees": [maya, omar]},
                {"content": "Send invitations", "due_on": day(0), "assignees": [lena]},
                {"content": "Print banners & flyers", "due_on": day(5)},
                {"content": "Brainstorm slogans", "assignees": [omar]},
                {"content": "Order coffee", "due_on": day(-2), "completed": True, "assignees": [lena]}],
             "groups": [{"name": "Catering", "todos": [
                 {"content": "Taste the menu", "due_on": day(3), "assignees": [lena]}]}]},
            {"name": "Follow-up", "todos": [
                {"content": "Collect feedback", "due_on": day(14), "assignees": [maya]},
                {"content": "Write the retrospective"}]}],
        "messages": [
            {"subject": "Venue shortlist", "creator": omar, "created_at": stamp(30)},
            {"subject": "Kick-off notes", "creator": maya, "created_at": stamp(120),
             "content": "<div>Thanks all &mdash; notes inside.</div>"},
            {"subject": "Launch date confirmed", "creator": lena, "created_at": stamp(8)}],
        "timeline": [
            {"title": "Order coffee", "kind": "todo_completed", "action": "completed a to-do", "creator": lena,
             "created_at": stamp(2)},
            {"title": "Launch date confirmed", "kind": "message_created", "action": "posted a message",
             "summary_excerpt": "<div>We launch on the <strong>first</strong> of the month.</div>",
             "creator": lena, "created_at": stamp(8)},
            {"title": "Venue shortlist", "kind": "message_created", "action": "posted a message",
             "creator": omar, "created_at": stamp(30)},
            {"title": "Book the venue", "kind": "todo_due_date_changed", "action": "changed the due date",
             "creator": maya, "created_at": stamp(50)},
            {"title": "Launch checklist", "kind": "todolist_created", "action": "created a to-do list",
             "creator": maya, "created_at": stamp(140)}],
    })
    fb.add_project(account, {
        "name": "Website Refresh",
        "todolists": [{"name": "Design", "todos": [
            {"content": "Pick a colour palette", "due_on": day(-6), "assignees": [lena]},
            {"content": "New logo drafts", "due_on": day(2), "assignees": [lena, maya]},
            {"content": "Audit old pages", "due_on": day(9)}]}],
        "messages": [{"subject": "Design review on Thursday", "creator": lena, "created_at": stamp(20)}],
        "timeline": [{"title": "New logo drafts", "kind": "todo_created", "action": "added a to-do",
                      "creator": lena, "created_at": stamp(5)}],
        "card_table": {"title": "Card Table", "columns": [("Triage", "Kanban::Triage", 2),
                                                          ("Doing", "Kanban::Column", 3),
                                                          ("Done", "Kanban::DoneColumn", 7)]},
    })
    fb.add_project(account, {
        "name": "Office Move 2023", "status": "archived",
        "todolists": [{"name": "Move", "todos": [
            {"content": "Pack the studio", "due_on": "2023-09-01", "completed": True, "assignees": [omar]}]}],
        "messages": [{"subject": "We moved!", "creator": omar, "created_at": "2023-09-04T10:00:00.000+02:00"}],
    })
    fb.add_project(account, {"name": "Quarterly Planning", "todoset": {"enabled": False},
                             "message_board": False})
    young_project(fb, account, "Young Project")
    old_project(fb, account, "Old Project")
    fake_due.add_sample_due(fb, account)
    fake_finding.add_sample_finding(fb, account)
