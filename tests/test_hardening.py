"""The release programs carry the hardening a distribution checks for: Debian's hardening-check
finds position-independent code, stack protector, fortified libc functions, read-only relocations
and immediate binding in both. The sanitizer builds are built without these flags."""

import os
import shutil
import subprocess
import unittest

from build_info import BUILD_DIR, hardened
from harness import BIN

STDIO_BIN = os.environ.get("QUILLMERE_STDIO_BIN") or os.path.join(BUILD_DIR, "quillmere-mcp-stdio")


@unittest.skipUnless(shutil.which("hardening-check"), "hardening-check (Debian's devscripts) is not installed")
@unittest.skipUnless(hardened(), "a sanitizer, fuzz or debug build is not hardened")
class HardeningTest(unittest.TestCase):
    def test_both_programs_pass_hardening_check(self):
        # Debian 12's C start files carry no IBT/SHSTK notes, so no program linked there has
        # control-flow protection in hardening-check's eyes (Debian's own /usr/bin/curl included).
        checked = subprocess.run(["hardening-check", "--nocfprotection", BIN, STDIO_BIN],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        for feature in ("Position Independent Executable: yes", "Stack protected: yes",
                        "Fortify Source functions: yes", "Read-only relocations: yes", "Immediate binding: yes"):
            self.assertEqual(checked.stdout.count(feature), 2, feature)


if __name__ == "__main__":
    unittest.main()
