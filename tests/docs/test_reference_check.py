#!/usr/bin/env python3
"""The reference's agreement checks on small hand-made catalogues and entries: each way an
entry can drift from the catalogue is caught, and a matching set passes."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import reference  # noqa: E402
import check_reference_chm  # noqa: E402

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
@see: ovHideCursor
@example: Two
  > ovLeftStr "abc" "2" "R"
  R = ab
'''

HIDE = '''@action ovHideCursor
Hides the cursor.
@writes: nothing.
@answers: 1.
@fail: none.
@see: ovLeftStr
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

    def test_entry_without_see_also(self):
        found = self.problems(LEFT.replace("@see: ovHideCursor\n", ""), HIDE)
        self.assertTrue(any("ovLeftStr has no @see" in p for p in found), found)

    def test_see_also_names_no_action_or_itself(self):
        found = self.problems(LEFT.replace("@see: ovHideCursor", "@see: ovHideMouse, ovLeftStr"), HIDE)
        self.assertTrue(any("@see names ovHideMouse, which is no action" in p for p in found), found)
        self.assertTrue(any("ovLeftStr names itself in @see" in p for p in found), found)

    def test_first_example_must_succeed(self):
        failing = LEFT.replace('  R = ab\n', '  R = ab\n  answer 0\n')
        found = self.problems(failing, HIDE)
        self.assertTrue(any("first example of ovLeftStr shows a failure" in p for p in found), found)
        # A failure after a success is fine.
        later = LEFT + '@example: Fails\n  > ovLeftStr "abc" "x" "R"\n  R = False\n  answer 0\n'
        self.assertEqual(self.problems(later, HIDE), [])
        cancel = HIDE.replace("  > ovHideCursor", "  > ovHideCursor\n  dialog: cancel")
        self.assertTrue(any("first example of ovHideCursor" in p for p in self.problems(LEFT, cancel)))

    def test_pattern_needs_words_for_the_reader(self):
        bare = LEFT.replace("  R = ab", "  R ~ ^a")
        found = self.problems(bare, HIDE)
        self.assertTrue(any("needs ' :: '" in p for p in found), found)
        said = LEFT.replace("  R = ab", "  R ~ ^a :: a text that begins with a")
        self.assertEqual(self.problems(said, HIDE), [])
        call = HIDE.replace("  > ovHideCursor", "  > ovHideCursor\n  called ExitWindowsEx(4, 0)")
        self.assertTrue(any("needs ' :: '" in p for p in self.problems(LEFT, call)))

    def test_reader_sees_words_not_patterns_or_test_folders(self):
        ex = {"lines": [(t, "x") for t in [
            'given file a.txt = 1', '> ovLeftStr "[Folder]\\a.txt" "2" "R"', 'R ~ ^C: :: the path',
            'called ExitWindowsEx(4, 0) :: the session ends', 'given recorder ExitWindowsEx',
            'script matches: ^Save :: SaveVariables with a file of its own', 'dialog: ok',
            'L = two\\r\\nlines']]}
        given, script, writes = reference.example_view(ex)
        text = "\n".join(given + script + writes)
        for hidden in ("[Folder]", "^", "ExitWindowsEx", "recorder", "matches"):
            self.assertNotIn(hidden, text)
        self.assertEqual(script, ['ovLeftStr "C:\\MyPub\\a.txt" "2" "R"'])
        self.assertIn("R = (the path)", writes)
        self.assertIn("(the session ends)", writes)
        self.assertIn("(the user clicks OK)", writes)
        self.assertIn("L = two\u21b5lines", writes)
        self.assertEqual(given, ["the file C:\\MyPub\\a.txt holds: 1"])

    def test_words_of_the_tests_never_reach_the_reader(self):
        for changed in (LEFT.replace("@example: Two", "@example: Two (recorded, not made)"),
                        LEFT.replace('"abc" "2" "R"', '"[Plugins]\\fx.nbr" "2" "R"'),
                        LEFT.replace("  R = ab", "  R = Fixture Author")):
            found = self.problems(changed, HIDE)
            self.assertTrue(any("the reader would see" in p for p in found), (changed, found))
        # Described instead, the same value passes.
        said = LEFT.replace("  R = ab", "  R = Fixture Author :: the plug-in's author")
        self.assertEqual(self.problems(said, HIDE), [])

    def test_the_tests_get_the_pattern_without_the_words(self):
        entries = {"ovLeftStr": {"examples": [{"title": "t", "at": "x:1", "lines": [
            ('> ovLeftStr "abc" "2" "R"', "x:2"), ("R ~ ^a :: a text", "x:3")]}]}}
        listed = reference.examples_list([{"name": "ovLeftStr"}], entries)
        self.assertIn("\nR ~ ^a\n", listed)
        self.assertNotIn("a text", listed)

    def test_empty_and_default_belong_to_a_parameter(self):
        with self.assertRaises(reference.Error):
            self.problems(HIDE.replace("@writes", "@empty: nothing\n@writes"), LEFT)
        with_default = LEFT.replace("@param Count number: how many.\n",
                                    "@param Count number: how many.\n@empty: none are kept.\n@default: 0\n")
        self.assertEqual(self.problems(with_default, HIDE), [])
        with tempfile.TemporaryDirectory() as d:
            open(os.path.join(d, "a.ref"), "w").write(with_default)
            count = reference.read_entries(d)["ovLeftStr"]["params"][1]
        self.assertEqual(reference.param_empty(count), "none are kept. Default: 0")

    def roles(self, words_for_1, words_for_2, name="Time"):
        text = f'''@action ovFileDate
The times.
@param Path text: the file.
@param Times variable: the base name: Times0 receives the creation time, Times1 the modification time, Times2 the last access time.
@writes: Times0, Times1, Times2, in that order.
@example: Times
  > ovFileDate "a.txt" "{name}"
  {name}0 ~ . :: when the file was made
  {name}1 ~ . :: {words_for_1}
  {name}2 ~ . :: {words_for_2}
'''
        with tempfile.TemporaryDirectory() as d:
            open(os.path.join(d, "00.ref"), "w").write(text)
            e = reference.read_entries(d)["ovFileDate"]
        return reference.role_problems(e, e["examples"][0], reference.variable_roles(e))

    def test_words_about_a_variable_agree_with_the_writes(self):
        # The words of each write against what the entry says that variable receives.
        cases = [
            ("when it was last written", "when it was last read", None, []),
            ("when it was last modified", "when it was last opened (accessed)", None, []),
            ("when it was last read", "when it was last written", None, ["Times1 (access)", "Times2 (modification)"]),
            ("the access time", "the same form", None, ["Times1 (access)"]),
        ]
        for one, two, name, want in cases:
            with self.subTest(one=one, two=two, name=name):
                found = self.roles(one, two, name or "Time")
                self.assertEqual(len(found), len(want), found)
                for w, f in zip(want, found):
                    self.assertIn(w.split(" ")[0], f)
                    if "(" in w:
                        self.assertIn(w.split(" ")[1].strip("()"), f)

    def test_help_pages_read_right_in_the_viewers_old_and_new_modes(self):
        edge = '<meta http-equiv="X-UA-Compatible" content="IE=edge">'
        charset = '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">'
        body = '<div class="action" id="ovleftstr"><h3>ovLeftStr</h3><p>Text</p></div>'
        cases = [  # (head, body, the problems' words)
            (edge + charset + "<title>T</title>", body, []),
            (charset + "<title>T</title>", body, ["no X-UA-Compatible"]),
            ("<title>T</title>" + edge, body, ["not the first element"]),
            (edge + "<title>T</title>", body.replace("div", "section"), ["<section>"]),
            (edge + "<title>T</title>", "<nav><main>" + body + "</main></nav>", ["<main>", "<nav>"]),
        ]
        for head, inside, want in cases:
            with self.subTest(head=head, body=inside):
                found = check_reference_chm.page_problems("p.htm", f"<!DOCTYPE html><html><head>{head}</head>"
                                                          f"<body>{inside}</body></html>")
                self.assertEqual(len(found), len(want), found)
                for w, f in zip(want, found):
                    self.assertIn(w, f)

    def test_help_styles_degrade_in_the_old_mode(self):
        self.assertEqual(check_reference_chm.style_problems("s.css", "div.action{border-top:1px solid}pre{x:y}"), [])
        found = check_reference_chm.style_problems("s.css", "section.action{display:block}#bar{display:flex}")
        self.assertEqual(len(found), 2, found)
        self.assertIn("<section>", found[0])
        self.assertIn("display:flex", found[1])

    def test_a_variable_that_can_be_typed_is_set_by_a_script_line(self):
        cases = [  # (the line before the action, the problem's words or None)
            ('  > SetVar "[T]" "abc"', None),
            ("  given T = abc", '> SetVar "[T]" "abc"'),
            ("  given T = a\\r\\nb", None),  # a line break: no SetVar line holds it
            ('  given T = say \\"hi\\"', None),
            ("  given file t.txt = abc", None),
        ]
        for line, want in cases:
            with self.subTest(line=line):
                entry = LEFT.replace('  > ovLeftStr "abc" "2" "R"', line + '\n  > ovLeftStr "[T]" "2" "R"')
                found = [p for p in self.problems(entry, HIDE) if "SetVar" in p]
                if want:
                    self.assertTrue(any(want in p for p in found), found)
                else:
                    self.assertEqual(found, [])

    def test_second_entry_for_an_action(self):
        with self.assertRaises(reference.Error):
            self.problems(LEFT, HIDE, HIDE)


if __name__ == "__main__":
    unittest.main()
