#!/usr/bin/env python3
"""The reference's agreement checks on small hand-made catalogues and entries: each way an
entry can drift from the catalogue is caught, and a matching set passes."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import reference  # noqa: E402

CATALOGUE = '''OV_HEADING(1, "Strings")
OV_ACTION(1, ovLeftStr, PORT, "Return certain chars.", 1, 3, 6)
OV_HEADING(2, "Publication")
OV_ACTION(2, ovHideCursor, WIN, "Just hide the mouse cursor.")
'''

LEFT = '''@action ovLeftStr
The first Count bytes.
@param Text text: the text.
@param Count number: how many.
@param Result variable: the result.
@writes: Result.
@answers: 1.
@fail: none.
@example: Two
  > ovLeftStr "abc" "2" "R"
  R = ab
'''

HIDE = '''@action ovHideCursor
Hides the cursor.
@writes: nothing.
@answers: 1.
@fail: none.
@example: Hide
  > ovHideCursor
'''


class Check(unittest.TestCase):
    def problems(self, *entries):
        with tempfile.TemporaryDirectory() as d:
            cat = os.path.join(d, "catalogue.def")
            open(cat, "w").write(CATALOGUE)
            folder = os.path.join(d, "reference")
            os.mkdir(folder)
            for i, text in enumerate(entries):
                open(os.path.join(folder, f"{i:02}.ref"), "w").write(text)
            headings, actions = reference.read_catalogue(cat)
            return reference.check(headings, actions, reference.read_entries(folder))

    def test_matching_entries_pass(self):
        self.assertEqual(self.problems(LEFT, HIDE), [])

    def test_missing_entry(self):
        self.assertTrue(any("ovHideCursor (action 2) has no entry" in p for p in self.problems(LEFT)))

    def test_entry_for_no_action(self):
        extra = HIDE.replace("ovHideCursor", "ovHideMouse")
        found = self.problems(LEFT, HIDE, extra)
        self.assertTrue(any("ovHideMouse names no action" in p for p in found), found)

    def test_parameter_kind_differs(self):
        found = self.problems(LEFT.replace("@param Count number", "@param Count text"), HIDE)
        self.assertTrue(any("ovLeftStr has the parameters (text, text, variable) but the catalogue declares "
                            "(text, number, variable)" in p for p in found), found)

    def test_parameter_missing(self):
        found = self.problems(LEFT.replace("@param Count number: how many.\n", ""), HIDE)
        self.assertTrue(any("declares (text, number, variable)" in p for p in found), found)

    def test_example_with_wrong_parameter_count(self):
        found = self.problems(LEFT.replace('"abc" "2" "R"', '"abc" "R"'), HIDE)
        self.assertTrue(any("ovLeftStr takes 3 parameter(s), the example gives 2" in p for p in found), found)

    def test_example_of_another_action_only(self):
        found = self.problems(LEFT, HIDE.replace("  > ovHideCursor", '  > ovLeftStr "a" "1" "R"\n  R = a'))
        self.assertTrue(any("does not run ovHideCursor" in p for p in found), found)

    def test_entry_without_example_or_failures(self):
        bare = HIDE.split("@example")[0].replace("@fail: none.\n", "")
        found = self.problems(LEFT, bare)
        self.assertTrue(any("ovHideCursor has no example" in p for p in found), found)
        self.assertTrue(any("names no failure" in p for p in found), found)

    def test_second_entry_for_an_action(self):
        with self.assertRaises(reference.Error):
            self.problems(LEFT, HIDE, HIDE)


if __name__ == "__main__":
    unittest.main()
