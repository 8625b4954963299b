"""The report's arithmetic on small inputs of the shapes the runs give: ratios are taken pair by
pair and face the way the goals read, Google Benchmark's aggregate rows never count as pairs,
and resident memory goes to the mapping it belongs to."""

import unittest

import measure

SMAPS = """\
7f10a0000000-7f10a4000000 r-xp 00000000 fe:00 1234                       /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1
Size:              65536 kB
Rss:               40000 kB
VmFlags: rd ex mr mw me sd
7f10a4000000-7f10a4100000 rw-p 00000000 00:00 0 
Size:               1024 kB
Rss:                 700 kB
VmFlags: rd wr mr mw me ac sd
5580a0000000-5580a0400000 rw-p 00000000 00:00 0                          [heap]
Rss:                3000 kB
7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0                          [stack]
Rss:                  20 kB
7f10a5000000-7f10a5800000 r-xp 00000000 fe:00 5678                       /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
Rss:                6000 kB
7f10a5800000-7f10a5900000 rw-p 00000000 00:00 0 
Rss:                 300 kB
"""


def iteration(name, index, program, reference):
    return {"name": name, "run_name": name, "run_type": "iteration", "repetition_index": index,
            "real_time": 98.6, "time_unit": "ms", "program_us": program,
            "reference_us": reference}


def aggregate(name, which, program, reference):
    return {"name": f"{name}_{which}", "run_name": name, "run_type": "aggregate",
            "aggregate_name": which, "real_time": 1.6, "time_unit": "ms",
            "program_us": program, "reference_us": reference}


class Measure(unittest.TestCase):
    def test_a_ratio_is_the_median_of_the_pairs_in_the_order_they_were_taken(self):
        # Pair ratios 2, 1, 3, 3, 1: median 2, quartiles 1 and 3. The quotient of the sides'
        # medians (5 / 3) or pairs made of the sides sorted apart (median 1.8) would differ.
        r = measure.Ratio([2, 4, 9, 6, 5], [1, 4, 3, 2, 5])
        self.assertEqual(r.median, 2)
        self.assertAlmostEqual(r.spread, 0.5)
        self.assertEqual((r.program_median, r.reference_median), (5, 3))

    def test_ratios_face_the_way_their_goals_read(self):
        # (what, the reported figure, what it must be): a decoder at half memcpy's speed reads
        # 0.5 against ">= 0.5"; a frame loop at 400 frames a second against 500 reads 0.8.
        decode = {"d:program_us": [2.0, 2.2, 1.8], "d:reference_us": [1.0, 1.1, 0.9]}
        rates = measure.RateRatio([400.0, 380.0, 420.0], [500.0, 475.0, 525.0])
        for what, figure, expected in (
                ("decoder against memcpy", measure.speed_ratio(decode, "d").median, 0.5),
                ("frame rates", rates.rate, 0.8),
                ("the program's median rate", rates.program_rate, 400),
                ("the reference's median rate", rates.reference_rate, 500)):
            with self.subTest(what):
                self.assertAlmostEqual(figure, expected)

    def test_only_the_repetitions_are_pairs_not_the_aggregates_after_them(self):
        # As Google Benchmark writes them with random interleaving: two arguments' repetitions
        # mixed, then each one's mean, median, stddev and cv rows with the counters as well.
        report = {"benchmarks": [
            iteration("BM_DecodePair/3", 0, 702.0, 702.0),
            iteration("BM_DecodePair/0", 0, 800.0, 700.0),
            iteration("BM_DecodePair/3", 1, 676.0, 698.0),
            iteration("BM_DecodePair/0", 1, 820.0, 690.0),
            aggregate("BM_DecodePair/3", "mean", 689.0, 700.0),
            aggregate("BM_DecodePair/3", "median", 689.0, 700.0),
            aggregate("BM_DecodePair/3", "stddev", 18.5, 3.0),
            aggregate("BM_DecodePair/3", "cv", 0.03, 0.004)]}
        runs = measure.repetitions(report)
        self.assertEqual(runs["BM_DecodePair/3:program_us"], [702.0, 676.0])
        self.assertEqual(runs["BM_DecodePair/3:reference_us"], [702.0, 698.0])
        self.assertEqual(runs["BM_DecodePair/0:program_us"], [800.0, 820.0])

    def test_resident_memory_goes_to_the_group_of_its_mapping(self):
        groups = measure.rss_by_mapping(SMAPS)
        self.assertEqual(dict(groups), {"libLLVM": 40000, "[anon]": 1000, "[heap]": 3000,
                                        measure.OTHER: 20, "swrast_dri": 6000})


if __name__ == "__main__":
    unittest.main()
