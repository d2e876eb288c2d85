"""The fake Basecamp (tests/fake_basecamp.py) loaded with the collections of bench/pages_bench.sh,
all pages encoded once at start so that the fake answers as fast as Python can:

  /1/projects.json         10 pages of 100 projects, kept-alive connections
  /1/projects_close.json   the same pages, each answered with "Connection: close"
  /1/todos.json            10 pages of 100 to-dos
  /1/big.json              one page of to-dos just under 20 MiB (BIG_PAGE_BYTES, default 19.9 MiB)

Prints one JSON line {"origin", "pages", "per_page", "big_bytes", "big_records", "page_bytes"} on
stdout, then serves on 127.0.0.1 until its standard input closes or --max-seconds have passed.
No Bearer token is required.
"""

import argparse
import json
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
from fake_basecamp import FakeBasecamp, encode_json  # noqa: E402

ACCOUNT = 1
PAGES, PER_PAGE = 10, 100
CREATED, UPDATED = "2024-03-04T09:15:00.000-05:00", "2024-05-02T16:40:12.345-05:00"


def project(origin, i):
    pid = 20000000 + i
    base, app = f"{origin}/{ACCOUNT}/buckets/{pid}", f"{origin}/app/{ACCOUNT}/buckets/{pid}"

    def dock(item_id, name, title, kind, enabled=True):
        return {"id": item_id, "title": title, "name": name, "enabled": enabled,
                "position": 1, "url": f"{base}/{kind}/{item_id}.json", "app_url": f"{app}/{kind}/{item_id}"}

    return {"id": pid, "status": "active", "created_at": CREATED, "updated_at": UPDATED,
            "name": f"Project {i}: Harbor launch", "description": "<div>Spring product launch &amp; press</div>",
            "purpose": "topic", "clients_enabled": False, "bookmark_url": f"{origin}/my/bookmarks/{pid}.json",
            "url": f"{origin}/{ACCOUNT}/projects/{pid}.json", "app_url": f"{origin}/app/{ACCOUNT}/projects/{pid}",
            "dock": [dock(pid + 1, "message_board", "Message Board", "message_boards"),
                     dock(pid + 2, "todoset", "To-dos", "todosets"),
                     dock(pid + 3, "vault", "Docs & Files", "vaults"),
                     dock(pid + 4, "schedule", "Schedule", "schedules", False)],
            "bookmarked": False}


def todo(origin, i):
    tid, pid, lid = 30000000 + i, 20000001, 20000500
    bucket = {"id": pid, "name": "Harbor launch", "type": "Project"}
    person = {"id": 9001 + i % 7, "attachable_sgid": "BAh7CEkiCGdpZAY6BkVUSSIrZ2lkOi8vYmMzL1Blcn", "name": f"Person {i % 7}",
              "email_address": f"person{i % 7}@example.com", "personable_type": "User", "title": "Producer",
              "bio": None, "location": None, "created_at": CREATED, "updated_at": UPDATED, "admin": False,
              "owner": False, "client": False, "employee": True, "time_zone": "America/Chicago",
              "avatar_url": f"{origin}/avatars/{9001 + i % 7}.png", "company": {"id": 1, "name": "Fake Co"}}
    return {"id": tid, "status": "active", "visible_to_clients": False, "created_at": CREATED,
            "updated_at": UPDATED, "title": f"To-do {i}: finalize the press kit",
            "inherits_status": True, "type": "Todo",
            "url": f"{origin}/{ACCOUNT}/buckets/{pid}/todos/{tid}.json",
            "app_url": f"{origin}/app/{ACCOUNT}/buckets/{pid}/todos/{tid}",
            "bookmark_url": f"{origin}/my/bookmarks/{tid}.json",
            "subscription_url": f"{origin}/{ACCOUNT}/buckets/{pid}/recordings/{tid}/subscription.json",
            "comments_count": i % 3, "comments_url": f"{origin}/{ACCOUNT}/buckets/{pid}/recordings/{tid}/comments.json",
            "position": i % PER_PAGE + 1,
            "parent": {"id": lid, "title": "Launch checklist", "type": "Todolist",
                       "url": f"{origin}/{ACCOUNT}/buckets/{pid}/todolists/{lid}.json",
                       "app_url": f"{origin}/app/{ACCOUNT}/buckets/{pid}/todolists/{lid}"},
            "bucket": bucket, "creator": person,
            "description": "<div>Check the <strong>logo</strong> &amp; the quotes</div>",
            "completed": i % 5 == 0, "content": f"Finalize the press kit, part {i}",
            "starts_on": None, "due_on": f"2024-{1 + i % 12:02d}-{1 + i % 28:02d}" if i % 4 else None,
            "assignees": [person], "completion_subscribers": [],
            "completion_url": f"{origin}/{ACCOUNT}/buckets/{pid}/todos/{tid}/completion.json"}


def big_page(origin, limit):
    """As many to-dos as fit in `limit` bytes of one JSON array."""
    one = len(encode_json(todo(origin, 10 ** 6))) + 1
    count = (limit - 2) // one
    records = [todo(origin, 10 ** 6 + i) for i in range(count)]
    body = encode_json(records)
    while len(body) > limit:
        records.pop()
        body = encode_json(records)
    return records, len(body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--max-seconds", type=float, default=1800)
    parser.add_argument("--big-bytes", type=int,
                        default=int(os.environ.get("BIG_PAGE_BYTES", str(int(19.9 * 1024 * 1024)))))
    args = parser.parse_args()
    fb = FakeBasecamp()
    o = fb.origin
    fb.set_generated_pages(f"/{ACCOUNT}/projects.json", PAGES, PER_PAGE, lambda i: project(o, i))
    fb.set_generated_pages(f"/{ACCOUNT}/projects_close.json", PAGES, PER_PAGE, lambda i: project(o, i))
    fb._routes[f"/{ACCOUNT}/projects_close.json"].headers.append(("Connection", "close"))
    fb.set_generated_pages(f"/{ACCOUNT}/todos.json", PAGES, PER_PAGE, lambda i: todo(o, i))
    records, big_bytes = big_page(o, args.big_bytes)
    fb.set_pages(f"/{ACCOUNT}/big.json", [records])
    del records
    page_bytes = {name: len(fb._routes[f"/{ACCOUNT}/{name}.json"].bodies[0]) for name in ("projects", "todos")}
    fb.start()
    print(json.dumps({"origin": o, "pages": PAGES, "per_page": PER_PAGE, "big_bytes": big_bytes,
                      "big_records": len(json.loads(fb._routes[f"/{ACCOUNT}/big.json"].bodies[0])),
                      "page_bytes": page_bytes}), flush=True)
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(args.max_seconds)
    fb.stop()


if __name__ == "__main__":
    main()
