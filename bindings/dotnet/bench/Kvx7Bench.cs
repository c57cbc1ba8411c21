// The .NET binding against the same calls made by hand through its raw P/Invoke declarations
// (Kvx7.Interop.NativeMethods, as a C# program without the binding would), on a virtual
// controller without pacing, so that what is measured is the binding's own work per call:
//   - a setting read: Get<uint>("out-average-times", Target.Out1) against KVX7_OutAverageTimes;
//   - a measurement: Measure() against KVX7_GetOutAll with the text decoded by hand;
//   - a 96 000-point binary fetch: ReadBuffer against KVX7_GetBufferBinaryData in the same chunks.
// Goal: at most 1.25 times the raw call for each. Each side runs in turn, several rounds, and
// keeps its best. --quick does one call of each and judges nothing (scripts/bench --quick).
// Exits 1 when a goal is missed, 2 when a call fails.
using System;
using System.Diagnostics;
using System.Globalization;
using System.Runtime.InteropServices;
using Kvx7;
using Kvx7.Interop;

static class Kvx7Bench
{
    const double Goal = 1.25;
    const uint Points = 96000;
    const uint Chunk = 1000;

    // Microseconds a call, the best of several rounds.
    static double BestPerCall(Action call, int count, int rounds)
    {
        double best = double.MaxValue;
        for (int round = 0; round < rounds; ++round)
        {
            var watch = Stopwatch.StartNew();
            for (int i = 0; i < count; ++i)
            {
                call();
            }
            best = Math.Min(best, watch.Elapsed.TotalMilliseconds * 1000.0 / count);
        }
        return best;
    }

    static void Check(uint result, string export)
    {
        if (result != NativeMethods.KVX7_OK)
        {
            throw new InvalidOperationException(export + " returned " + result);
        }
    }

    // The reply's value as a caller decodes it by hand: sign, three digits, '.', six digits.
    static double Decode(byte[] text, int at)
    {
        long millionths = 0;
        for (int i = 1; i < 11; ++i)
        {
            if (i != 4)
            {
                millionths = millionths * 10 + (text[at + i] - '0');
            }
        }
        return (text[at] == '-' ? -millionths : millionths) / 1e6;
    }

    static int Main(string[] args)
    {
        bool quick = Array.IndexOf(args, "--quick") >= 0;
        int reads = quick ? 1 : 20000, fetches = quick ? 1 : 10, rounds = quick ? 1 : 7;
        Environment.SetEnvironmentVariable("FTD2XX_TRACE", null);
        Environment.SetEnvironmentVariable("FTD2XX_VIRTUAL", "BENCH0001");
        try
        {
            using (Controller c = Controller.Open("BENCH0001"))
            {
                IntPtr raw = c.Handle.DangerousGetHandle();
                c.Set("cmn-sampling-cycle", 0);
                c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = Points });
                c.StartBuffering();
                c.WaitUntilStopped(TimeSpan.FromSeconds(120));

                double rawRead = double.MaxValue, boundRead = double.MaxValue;
                double rawMeasure = double.MaxValue, boundMeasure = double.MaxValue;
                double rawFetch = double.MaxValue, boundFetch = double.MaxValue;
                uint sink = 0;
                double total = 0;
                var text = new byte[34];
                var data = new byte[Chunk * 4];
                var points = new double[Points];
                for (int round = 0; round < rounds; ++round)
                {
                    rawRead = Math.Min(rawRead, BestPerCall(() =>
                    {
                        uint value = 0;
                        Check(NativeMethods.KVX7_OutAverageTimes(raw, 0, 0, ref value, 1), "KVX7_OutAverageTimes");
                        sink += value;
                    }, reads, 1));
                    boundRead = Math.Min(boundRead, BestPerCall(() => sink += c.Get<uint>("out-average-times", Target.Out1), reads, 1));

                    rawMeasure = Math.Min(rawMeasure, BestPerCall(() =>
                    {
                        Check(NativeMethods.KVX7_GetOutAll(raw, text, 1), "KVX7_GetOutAll");
                        total += Decode(text, 0) + Decode(text, 17) + (text[12] == '1' ? 1 : 0);
                    }, reads, 1));
                    boundMeasure = Math.Min(boundMeasure, BestPerCall(() =>
                    {
                        Measurement m = c.Measure();
                        total += m.Out1.Value + m.Out2.Value + (m.Out1.Go ? 1 : 0);
                    }, reads, 1));

                    rawFetch = Math.Min(rawFetch, BestPerCall(() =>
                    {
                        GCHandle pin = GCHandle.Alloc(data, GCHandleType.Pinned);
                        try
                        {
                            for (uint start = 1; start <= Points; start += Chunk)
                            {
                                var block = new BufferDataBlock { dwStartPoint = start, dwEndPoint = start + Chunk - 1, lpBuffer = pin.AddrOfPinnedObject() };
                                Check(NativeMethods.KVX7_GetBufferBinaryData(raw, 0, ref block, 1), "KVX7_GetBufferBinaryData");
                                for (int i = 0; i < Chunk; ++i)
                                {
                                    int at = i * 4;
                                    points[start - 1 + i] = (data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24) / 1e6;
                                }
                            }
                        }
                        finally
                        {
                            pin.Free();
                        }
                    }, fetches, 1) / 1000.0);
                    boundFetch = Math.Min(boundFetch, BestPerCall(() =>
                    {
                        double[] fetched = c.ReadBuffer(Target.Out1, BufferForm.Binary, 1, Points, new FetchOptions { Chunk = Chunk });
                        if (fetched.Length != Points)
                        {
                            throw new InvalidOperationException("fetched " + fetched.Length + " points of " + Points);
                        }
                        total += fetched[Points - 1] - points[Points - 1];
                    }, fetches, 1) / 1000.0);
                }

                var rows = new[]
                {
                    Tuple.Create("setting read (Get<uint>)", rawRead, boundRead, "us"),
                    Tuple.Create("measurement (Measure)", rawMeasure, boundMeasure, "us"),
                    Tuple.Create("96 000-point binary fetch", rawFetch, boundFetch, "ms"),
                };
                bool met = true;
                Console.WriteLine(".NET binding against raw P/Invoke (virtual controller, no pacing; best of " + rounds + " rounds):");
                foreach (var row in rows)
                {
                    double ratio = row.Item3 / row.Item2;
                    bool rowMet = ratio <= Goal;
                    met &= rowMet;
                    Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "  {0,-28} raw {1,9:F2} {4}   binding {2,9:F2} {4}   {3:F2} x (goal at most {5})  {6}",
                                                    row.Item1, row.Item2, row.Item3, ratio, row.Item4, Goal, rowMet ? "met" : "MISSED"));
                }
                GC.KeepAlive(sink + total);
                if (quick)
                {
                    Console.WriteLine("  (--quick: one call each; the goals are not judged)");
                    return 0;
                }
                return met ? 0 : 1;
            }
        }
        catch (Exception error)
        {
            Console.Error.WriteLine("dotnet bench: " + error.Message);
            return 2;
        }
    }
}
