#!/usr/bin/python3
"""The generator's refusals of a wrong source, and the parts it writes from a small one: a
position taken twice or skipped would shift every later row the library sends, so the
generator stops instead of writing tables that compile."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import generate  # noqa: E402


def setting(name, position, read, write, minimum=0, maximum=1, table="Int", **more):
    row = {"name": name, "group": "output", "shape": "selector-rw", "table": table, "position": position, "read": read,
           "write": write, "min": minimum, "max": maximum, "unit": "3"}
    row.update(more)
    return row


class TableChecks(unittest.TestCase):
    def refused(self, exports, words):
        with self.assertRaises(generate.SourceError) as caught:
            generate.check_tables(exports)
        self.assertIn(words, str(caught.exception))

    def test_a_position_taken_twice_is_refused(self):
        self.refused([setting("KVX7_A", 0, "RAA", "WAA"), setting("KVX7_B", 0, "RBB", "WBB")], "Int row 0")

    def test_a_skipped_position_is_refused(self):
        self.refused([setting("KVX7_A", 0, "RAA", "WAA"), setting("KVX7_B", 2, "RBB", "WBB")], "without a gap")

    def test_a_row_without_codes_is_refused(self):
        self.refused([setting("KVX7_A", 0, None, None)], "read or a write code")

    def test_limits_the_wrong_way_round_are_refused(self):
        self.refused([setting("KVX7_A", 0, "RAA", "WAA", 5, 4)], "minimum above maximum")

    def test_positions_count_per_table(self):
        generate.check_tables([setting("KVX7_A", 0, "RAA", "WAA"), setting("KVX7_B", 0, "RBB", "WBB", 0.0, 1.0, "Real")])

    def test_catalogue_rows_must_run_from_zero(self):
        exports = [setting("KVX7_A", 0, "RAA", "WAA", catalogue={"row": 1, "family": "Output", "access": "ReadWrite", "backup": True})]
        with self.assertRaises(generate.SourceError):
            generate.check_catalogue(exports)


class Writing(unittest.TestCase):
    def test_header_comment_carries_limits_decimals_and_note(self):
        cases = [
            (setting("KVX7_A", 0, "RAA", "WAA", 0, 15), "[0, 15]"),
            (setting("KVX7_B", 0, None, "WBB", 0, 4, note=", write only"), "[0, 4], write only"),
            (setting("KVX7_C", 0, "RCC", "WCC", -10, 10.8, "Real", three_decimals=True), "[-10.0, 10.8], 3 dec."),
            (setting("KVX7_D", 0, "RDD", "WDD", -950, 950, "Real", header_limits=False), None),
        ]
        for export, expected in cases:
            self.assertEqual(generate.header_comment(export), expected, export["name"])

    def test_rows_are_written_in_position_order_with_the_closing_row_and_size(self):
        source = {"table_sections": {"Int": {"0": "First."}}}
        exports = [setting("KVX7_B", 1, "RBB", None, 2, 9), setting("KVX7_A", 0, "RAA", "WAA", 0, 3)]
        (lines,) = generate.command_tables(source, {}, exports)
        start = lines.index("inline constexpr std::array<IntCommandRow, 3> IntCommandTable{{")
        self.assertEqual(lines[start + 1], "    // First.")
        self.assertTrue(lines[start + 2].startswith('    {0, "RAA", "WAA", 0, 3},'), lines[start + 2])
        self.assertTrue(lines[start + 3].startswith('    {1, "RBB", nullptr, 2, 9},'), lines[start + 3])
        self.assertEqual(lines[start + 4], "    {-1, nullptr, nullptr, 0, 0},")
        self.assertIn("inline constexpr int32_t B = 1;  // IntCommandTable", lines)

    def test_a_part_is_replaced_between_its_lines_only(self):
        text = "keep\n// " + generate.BEGIN + "\nold\n// " + generate.END + "\nkeep too\n"
        fresh = generate.regenerated(text, "// ", "", [["new 1", "new 2"]], "x")
        self.assertEqual(fresh, "keep\n// " + generate.BEGIN + "\nnew 1\nnew 2\n// " + generate.END + "\nkeep too\n")
        with self.assertRaises(generate.SourceError):
            generate.regenerated(text, "// ", "", [["a"], ["b"]], "x")


if __name__ == "__main__":
    unittest.main()
