#!/usr/bin/env python3
"""The include check on small hand-made trees: each way a tree can break its floors and rooms
is found (an include up or sideways, two files of one name, a piece of support/ that one
heading alone uses, pieces that include each other, an include not named by its path from
src/), bare includes are resolved as the compiler resolves them, and a sound tree passes."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_includes  # noqa: E402

# A small tree that keeps every rule: frame at the bottom, support above it and used by both
# headings, a header and its source including each other as one piece.
SOUND = {
    "frame/call.h": "#pragma once\n",
    "frame/text.h": '#include "frame/call.h"\n',
    "frame/catalogue.def": "",
    "frame/reference/01-a.ref": "",
    "support/owner.h": '#include <windows.h>\n#include "frame/call.h"\n#include "frame/text.h"\n',
    "support/owner.cpp": '#include "support/owner.h"\n#include "frame/catalogue.def"\n',
    "actions/a/a.cpp": '#include "frame/call.h"\n#include "support/owner.h"\n#include "actions/a/a_rules.h"\n#include <vector>\n',
    "actions/a/a_rules.h": '#  include "frame/text.h"\n#include "support/owner.h"\n',
    "actions/b/b.cpp": '#include "frame/text.h"\n#include "actions/b/b_rules.h"\n',
    "actions/b/b_rules.h": '#include "support/owner.h"\n',
    "resources/r.rc": '#include "frame/catalogue.def"\n#include "resources/version.h"\n',
    "resources/version.h": "",
}


class Check(unittest.TestCase):
    def problems(self, changes):
        tree = dict(SOUND)
        tree.update(changes)
        with tempfile.TemporaryDirectory() as d:
            for rel, text in tree.items():
                if text is None:
                    continue
                path = os.path.join(d, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            return check_includes.problems(d)

    def test_sound_tree_passes(self):
        self.assertEqual(self.problems({}), [])

    def test_faults(self):
        cases = [
            # frame reaching support, by its folder name and by a relative path
            ("frame up to support", {"frame/host.cpp": '#include "support/owner.h"\n'},
             "up: frame/host.cpp:1 includes support/owner.h (frame -> support)"),
            ("frame up by ../", {"frame/host.cpp": '\n#include "../support/owner.h"\n'},
             "up: frame/host.cpp:2 includes support/owner.h (frame -> support)"),
            ("frame up to actions", {"frame/host.cpp": '#include <actions/a/a_rules.h>\n'},
             "up: frame/host.cpp:1 includes actions/a/a_rules.h (frame -> actions)"),
            ("support up to actions", {"support/owner.cpp": '#include "actions/b/b_rules.h"\n'},
             "up: support/owner.cpp:1 includes actions/b/b_rules.h (support -> actions)"),
            ("heading to heading", {"actions/a/a.cpp": '#include "actions/b/b_rules.h"\n'},
             "sideways: actions/a/a.cpp:1 includes actions/b/b_rules.h (actions/a -> actions/b)"),
            ("heading to heading by ../", {"actions/b/b.cpp": '#include "../a/a_rules.h"\n'},
             "sideways: actions/b/b.cpp:1 includes actions/a/a_rules.h (actions/b -> actions/a)"),
            ("two rooms of support", {"support/x/one.h": '#include "support/y/two.h"\n', "support/y/two.h": ""},
             "sideways: support/x/one.h:1 includes support/y/two.h (support/x -> support/y)"),
            ("the same name on two floors", {"support/text.h": ""},
             "same name: frame/text.h, support/text.h"),
            ("the same name in two headings", {"actions/b/a.cpp": ""},
             "same name: actions/a/a.cpp, actions/b/a.cpp"),
            ("names that differ only in letter case", {"actions/b/A_Rules.h": ""},
             "same name: actions/a/a_rules.h, actions/b/A_Rules.h"),
            ("a file on no floor", {"misc/x.cpp": ""}, "on no floor: misc/x.cpp"),
            ("an include of a file on no floor", {"support/owner.cpp": '#include "loose.h"\n', "loose.h": ""},
             "on no floor: support/owner.cpp:1 includes loose.h"),
        ]
        for name, changes, want in cases:
            with self.subTest(name):
                self.assertIn(want, self.problems(changes))

    def test_pieces_of_support_with_one_user(self):
        a_cpp = SOUND["actions/a/a.cpp"]
        cases = [
            ("used by one heading", {"support/only.h": "", "actions/a/a.cpp": a_cpp + '#include "support/only.h"\n'},
             ["one user: support/only.* is used by actions/a alone (it belongs there)"]),
            # Its source includes it too: a source and its header are one piece, not two users.
            ("used by one heading and its own source",
             {"support/only.h": "", "support/only.cpp": '#include "support/only.h"\n',
              "actions/b/b_more.h": '#include "support/only.h"\n'},
             ["one user: support/only.* is used by actions/b alone (it belongs there)"]),
            # Followed through support's own pieces: deep.h's only user is only.h, whose only
            # user is heading a.
            ("through another piece of support",
             {"support/only.h": '#include "support/deep.h"\n', "support/deep.h": "",
              "actions/a/a.cpp": a_cpp + '#include "support/only.h"\n'},
             ["one user: support/deep.* is used by actions/a alone (it belongs there)",
              "one user: support/only.* is used by actions/a alone (it belongs there)"]),
            # x_win.cpp is the Windows source of x.h: of x's piece, not a user of it.
            ("used by one heading and its Windows source",
             {"support/scope.h": "", "support/scope_win.cpp": '#include "support/scope.h"\n',
              "actions/a/a.cpp": a_cpp + '#include "support/scope.h"\n'},
             ["one user: support/scope.* is used by actions/a alone (it belongs there)"]),
            # Through owner.h, which both headings include, inner.h has two users.
            ("shared through a shared piece",
             {"support/owner.h": '#include "support/inner.h"\n', "support/inner.h": ""}, []),
            ("used by two headings",
             {"support/both.h": "", "actions/a/a_more.h": '#include "support/both.h"\n',
              "actions/b/b_more.h": '#include "support/both.h"\n'}, []),
            # A source nothing includes, such as a half of the frame's system seam, uses what it
            # includes on its own account: help.h has two users, heading a and seam_win.
            ("used by one heading and by a source of the frame's seam",
             {"frame/seam.h": "", "support/seam_win.cpp": '#include "frame/seam.h"\n#include "support/help.h"\n',
              "support/help.h": "", "actions/a/a.cpp": a_cpp + '#include "support/help.h"\n'}, []),
            # A piece nothing includes has no users to count.
            ("included by nothing", {"support/seam_win.cpp": '#include "frame/call.h"\n'}, []),
        ]
        for name, changes, want in cases:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), want)

    def test_circles_of_pieces(self):
        cases = [
            # a.cpp includes a_rules.h, and a_rules.cpp includes a.h: two pieces, each needing
            # the other, though no single file includes itself.
            ("two pieces", {"actions/a/a.h": "", "actions/a/a_rules.cpp": '#include "actions/a/a.h"\n'},
             ["circle: actions/a/a -> actions/a/a_rules -> actions/a/a (actions/a/a.cpp:3 includes "
              "actions/a/a_rules.h; actions/a/a_rules.cpp:1 includes actions/a/a.h)"]),
            ("three pieces round", {"frame/call.cpp": '#include "frame/host.h"\n', "frame/host.h": "",
                                    "frame/host.cpp": '#include "frame/text.h"\n'},
             ["circle: frame/call -> frame/host -> frame/text -> frame/call (frame/call.cpp:1 includes "
              "frame/host.h; frame/host.cpp:1 includes frame/text.h; frame/text.h:1 includes frame/call.h)"]),
            # One finding for pieces tied together by more than one circle: the shortest through
            # the first, and the others named.
            ("two circles through one piece",
             {"frame/call.cpp": '#include "frame/host.h"\n#include "frame/text.h"\n', "frame/host.h": "",
              "frame/host.cpp": '#include "frame/text.h"\n'},
             ["circle: frame/call -> frame/text -> frame/call (frame/call.cpp:2 includes frame/text.h; "
              "frame/text.h:1 includes frame/call.h; also in the circle: frame/host)"]),
            ("across floors, found with the step up",
             {"support/owner.cpp": '#include "actions/b/b_rules.h"\n'},
             ["up: support/owner.cpp:1 includes actions/b/b_rules.h (support -> actions)",
              "circle: actions/b/b_rules -> support/owner -> actions/b/b_rules (actions/b/b_rules.h:1 includes "
              "support/owner.h; support/owner.cpp:1 includes actions/b/b_rules.h)"]),
            # A chain that does not come back is no circle.
            ("a chain", {"frame/host.h": '#include "frame/text.h"\n', "frame/host.cpp": '#include "frame/host.h"\n'}, []),
        ]
        for name, changes, want in cases:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), want)

    def test_bare_includes_resolve_as_the_compiler_does(self):
        cases = [
            # Found in the file's own folder first: a heading's own header is no fault.
            ("own folder", {"actions/a/a.cpp": '#include "a_rules.h"\n'},
             ['bare: actions/a/a.cpp:1 names "a_rules.h" for actions/a/a_rules.h (name its path from src/)']),
            # A bare name the compiler looks up in src/ and src/frame/ only: b_rules.h lives in
            # another heading, so this include does not reach it (the compiler would fail).
            ("not found from another heading", {"actions/a/a.cpp": '#include "b_rules.h"\n'}, []),
            # owner.h is in support/, not on the include path: from frame/ a bare name finds nothing.
            ("support not on the include path", {"frame/host.cpp": '#include "owner.h"\n'}, []),
            # An angle include skips the own folder: <owner.h> from support/ finds nothing.
            ("angle include skips the own folder", {"support/owner.cpp": "#include <owner.h>\n"}, []),
            # The frame's folder is on the path: a bare call.h from an action is the frame's.
            ("frame on the include path", {"actions/b/b.cpp": '#include "call.h"\n'},
             ['bare: actions/b/b.cpp:1 names "call.h" for frame/call.h (name its path from src/)']),
        ]
        for name, changes, want in cases:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), want)

    def test_every_include_names_its_path_from_src(self):
        cases = [
            # Each way a quoted include can name a file found in the tree other than by its path.
            ("a frame header by its bare name", {"support/owner.cpp": '#include "text.h"\n'},
             ['bare: support/owner.cpp:1 names "text.h" for frame/text.h (name its path from src/)']),
            ("a header of the own folder", {"actions/b/b.cpp": '#include "b_rules.h"\n'},
             ['bare: actions/b/b.cpp:1 names "b_rules.h" for actions/b/b_rules.h (name its path from src/)']),
            ("a path up and back", {"resources/r.rc": '#include "../frame/catalogue.def"\n'},
             ['bare: resources/r.rc:1 names "../frame/catalogue.def" for frame/catalogue.def '
              "(name its path from src/)"]),
            # System and library headers are not the tree's: they keep their own names.
            ("a system header in quotes", {"support/owner.cpp": '#include "windows.h"\n'}, []),
            ("the tree in angle brackets, by its path", {"actions/b/b.cpp": "#include <frame/text.h>\n"}, []),
            ("the tree in angle brackets, bare", {"actions/b/b.cpp": "#include <text.h>\n"},
             ['bare: actions/b/b.cpp:1 names "text.h" for frame/text.h (name its path from src/)']),
        ]
        for name, changes, want in cases:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), want)

    def test_own_folder_wins_over_the_include_path(self):
        # A quoted "support/owner.h" from frame/ finds frame/support/owner.h beside it before
        # src/support/owner.h: a sideways step inside the frame, not a step up.
        found = self.problems({"frame/support/owner.h": "", "frame/host.cpp": '#include "support/owner.h"\n'})
        self.assertEqual(found, ["same name: frame/support/owner.h, support/owner.h",
                                 'bare: frame/host.cpp:1 names "support/owner.h" for frame/support/owner.h '
                                 "(name its path from src/)",
                                 "sideways: frame/host.cpp:1 includes frame/support/owner.h (frame -> frame/support)"])
        # The same include in angle brackets skips the own folder and goes up.
        found = self.problems({"frame/support/owner.h": "", "frame/host.cpp": "#include <support/owner.h>\n"})
        self.assertIn("up: frame/host.cpp:1 includes support/owner.h (frame -> support)", found)

    def test_exit_code_and_summary(self):
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "frame"))
            with open(os.path.join(d, "frame", "f.cpp"), "w") as f:
                f.write('#include "support/s.h"\n')
            os.makedirs(os.path.join(d, "support"))
            open(os.path.join(d, "support", "s.h"), "w").close()
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(check_includes.main(["check", d]), 1)
            self.assertEqual(out.getvalue().splitlines()[-1],
                             "includes: 1 up, 0 sideways, 0 shared names, 0 one-user pieces, 0 circles, 0 bare names, 0 other")
            os.remove(os.path.join(d, "frame", "f.cpp"))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(check_includes.main(["check", d]), 0)
            self.assertEqual(out.getvalue(),
                             "includes: 0 up, 0 sideways, 0 shared names, 0 one-user pieces, 0 circles, 0 bare names, 0 other\n")


if __name__ == "__main__":
    unittest.main()
