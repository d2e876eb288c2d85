"""Basecamp's account-wide "what is due" endpoints for the fake Basecamp: the connected person's
assignments (/my/assignments.json, /my/assignments/due.json?scope=), the account's overdue to-dos
report and its upcoming schedule. Every answer is worked out at the request from the to-dos the
account's projects hold (fake_accounts.build_project lists them among the account's recordings)
and from the schedule entries given here, so the reports agree with the project tools.

    add_due(fb, ACCOUNT, me="Maya Chen", priorities=["Finalize press kit"],
            schedule=[{"summary": "Launch rehearsal", "project": "Harbor Launch", "day": 2,
                       "at": "10:00", "minutes": 90, "participants": ["Maya Chen"]}])
    add_sample_due(fb, ACCOUNT)   # the demo's sample account
"""

from datetime import date, datetime, time, timedelta

SCOPES = ("overdue", "due_today", "due_tomorrow", "due_later_this_week", "due_next_week", "due_later")
# How late an overdue to-do is, as the account report groups it: (key, fewer days late than).
LATENESS = (("under_a_week_late", 7), ("over_a_week_late", 30), ("over_a_month_late", 90),
            ("over_three_months_late", None))


class _Due:
    """What one add_due call serves: whose assignments, which are priorities, the schedule, and
    the zone that decides today and the entries' times (None: this machine's)."""

    def __init__(self, fb, account, me, priorities, schedule, zone):
        self.fb, self.account, self.me, self.zone = fb, account, me, zone
        self.priorities, self.schedule = list(priorities), list(schedule)

    def today(self):
        return datetime.now(self.zone).date() if self.zone else date.today()

    def todos(self):
        """The account's open to-dos, as their projects serve them."""
        with self.fb._lock:
            docs = list(self.fb._recordings.get(self.account, []))
        return [d for d in docs if d["type"] == "Todo" and not d["completed"] and d.get("status") == "active"]

    def project(self, name):
        with self.fb._lock:
            for p in self.fb._projects.get(self.account, []):
                if p["name"] == name:
                    return p
        raise KeyError(f"no project named {name!r}")

    # Assignments.
    def mine(self):
        return [d for d in self.todos() if any(a["name"] == self.me for a in d["assignees"])]

    def assignment(self, doc):
        bucket, parent = doc["bucket"], doc["parent"]
        return {"id": doc["id"], "type": "todo", "content": doc["content"], "app_url": doc["app_url"],
                "starts_on": doc.get("starts_on"), "due_on": doc.get("due_on"), "completed": False,
                "bucket": {"id": bucket["id"], "name": bucket["name"],
                           "app_url": doc["app_url"].rsplit("/todos/", 1)[0]},
                "parent": {"id": parent["id"], "title": parent["title"], "app_url": parent["app_url"]},
                "assignees": [{"id": a["id"], "name": a["name"]} for a in doc["assignees"]],
                "comments_count": 0, "has_description": bool(doc.get("description")), "children": [],
                "priority_recording_id": doc["id"] if doc["content"] in self.priorities else None}

    def all_assignments(self, req):
        items = [self.assignment(d) for d in self.mine()]
        first = [i for i in items if i["priority_recording_id"]]
        first.sort(key=lambda i: self.priorities.index(i["content"]))
        return 200, {"priorities": first, "non_priorities": [i for i in items if not i["priority_recording_id"]]}

    def in_scope(self, due_on, scope, today):
        due = date.fromisoformat(due_on)
        week_end = today + timedelta(days=6 - today.weekday())  # weeks run Monday to Sunday
        return {"overdue": due < today, "due_today": due == today, "due_tomorrow": due == today + timedelta(1),
                "due_later_this_week": today + timedelta(1) < due <= week_end,
                "due_next_week": week_end < due <= week_end + timedelta(7),
                "due_later": due > week_end + timedelta(7)}[scope]

    def due_assignments(self, req):
        scope = req.query.get("scope", ["overdue"])[0]
        if scope not in SCOPES:
            return 400, {"error": f"Invalid scope {scope!r}. Valid scopes: {', '.join(SCOPES)}"}
        today = self.today()
        docs = [d for d in self.mine() if d.get("due_on") and self.in_scope(d["due_on"], scope, today)]
        return 200, [self.assignment(d) for d in sorted(docs, key=lambda d: d["due_on"])]

    # The account's overdue to-dos.
    def overdue(self, req):
        today, groups = self.today(), {key: [] for key, _ in LATENESS}
        for doc in sorted((d for d in self.todos() if d.get("due_on")), key=lambda d: d["due_on"]):
            late = (today - date.fromisoformat(doc["due_on"])).days
            if late > 0:
                groups[next(key for key, under in LATENESS if under is None or late < under)].append(doc)
        return 200, groups

    # The upcoming schedule.
    def entry(self, fixture, on, eid):
        project = self.project(fixture["project"])
        start = datetime.combine(on, time.fromisoformat(fixture.get("at", "00:00")))
        end = start + timedelta(minutes=fixture.get("minutes", 60))
        if fixture.get("all_day"):
            start = datetime.combine(on, time())
            end = start + timedelta(days=fixture.get("days", 1) - 1)
        stamp = (lambda m: m.replace(tzinfo=self.zone).isoformat(timespec="milliseconds")) if self.zone else \
            (lambda m: m.astimezone().isoformat(timespec="milliseconds"))
        app = project['app_url'].replace('/projects/', '/buckets/') + f"/schedule_entries/{eid}"
        return {"id": eid, "status": "active", "type": "Schedule::Entry", "title": fixture["summary"],
                "summary": fixture["summary"], "description": fixture.get("description", ""),
                "starts_at": stamp(start), "ends_at": stamp(end), "all_day": bool(fixture.get("all_day")),
                "recurring": bool(fixture.get("weekly")), "app_url": app,
                "url": app.replace("/app/", "/", 1) + ".json",
                "bucket": {"id": project["id"], "name": project["name"], "type": "Project"},
                "participants": [{"id": 900 + n, "name": who} for n, who in enumerate(fixture.get("participants", []))]}

    def upcoming(self, req):
        try:
            first = date.fromisoformat(req.query["window_starts_on"][0])
            last = date.fromisoformat(req.query["window_ends_on"][0])
        except (KeyError, ValueError):
            return 400, {"error": "window_starts_on and window_ends_on (YYYY-MM-DD) are required"}
        today, entries, occurrences = self.today(), [], []
        for n, fixture in enumerate(self.schedule):
            on = today + timedelta(days=fixture.get("day", 0))
            if not fixture.get("weekly"):
                if first <= on <= last:
                    entries.append(self.entry(fixture, on, 7000 + n))
                continue
            on -= timedelta(days=7 * ((on - first).days // 7))  # the first occurrence in the window
            while on <= last:
                occurrences.append(self.entry(fixture, on, 7000 + n))
                on += timedelta(days=7)
        due = [d for d in self.todos() if d.get("due_on") and first <= date.fromisoformat(d["due_on"]) <= last]
        return 200, {"schedule_entries": entries, "recurring_schedule_entry_occurrences": occurrences,
                     "assignables": due}


def add_due(fb, account, me, priorities=(), schedule=(), zone=None):
    """Serves the account-wide due endpoints of `account` for the person named `me`. priorities:
    titles of `me`'s to-dos that are marked priority, in their order. schedule: entries, each
    {summary, project (a project's name), day (offset from today), at ("HH:MM"), minutes,
    all_day, days (of an all-day entry), weekly (a recurring entry: an occurrence every 7 days),
    participants (names), description}."""
    due = _Due(fb, account, me, priorities, schedule, zone)
    for path, answer in ((f"/{account}/my/assignments.json", due.all_assignments),
                         (f"/{account}/my/assignments/due.json", due.due_assignments),
                         (f"/{account}/reports/todos/overdue.json", due.overdue),
                         (f"/{account}/reports/schedules/upcoming.json", due.upcoming)):
        fb.set_handler(path, answer)
    return due


def add_sample_due(fb, account):
    """The sample account's: Maya Chen is the connected person; a week of meetings."""
    add_due(fb, account, "Maya Chen", priorities=["Book the venue"], schedule=[
        {"summary": "Weekly stand-up", "project": "Harbor Launch", "day": 1, "at": "09:30", "minutes": 15,
         "weekly": True, "participants": ["Maya Chen", "Omar Haddad", "Lena Novak"]},
        {"summary": "Launch rehearsal", "project": "Harbor Launch", "day": 2, "at": "14:00", "minutes": 90,
         "participants": ["Maya Chen", "Lena Novak"], "description": "<div>Full run-through on stage</div>"},
        {"summary": "Design review", "project": "Website Refresh", "day": 3, "at": "11:00", "minutes": 60,
         "participants": ["Lena Novak", "Maya Chen"]},
        {"summary": "Studio closed", "project": "Harbor Launch", "day": 12, "all_day": True, "days": 2},
    ])
