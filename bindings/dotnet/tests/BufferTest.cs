// Buffering against a virtual controller: configure, record, the three buffered forms read into
// double[] in chunks with progress and cancel, and the per-point limit data.
using System;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class BufferTest
    {
        const uint Points = 300;
        Controller c;
        BufferStatus recorded;

        [TestFixtureSetUp]
        public void Record()
        {
            c = Controller.Open(VirtualControllers.Plain);
            c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = Points, EventCondition2 = 0 });
            Assert.AreEqual(Points, c.Get<uint>("buffer-store-num"));
            c.StartBuffering();
            var seen = new List<BufferStatus>();
            recorded = c.WaitUntilStopped(TimeSpan.FromSeconds(60), TimeSpan.FromMilliseconds(20), status =>
            {
                seen.Add(status);
                return seen.Count < 1000;
            });
            Assert.IsTrue(recorded.Stopped, "the recording stopped by itself");
        }

        [TestFixtureTearDown]
        public void Close()
        {
            c.Dispose();
        }

        static long[] Millionths(double[] values)
        {
            return values.Select(v => (long)Math.Round(v * 1e6)).ToArray();
        }

        [Test]
        public void StatusShowsTheRecordedPoints()
        {
            Assert.AreEqual(Points, recorded.FinalDataPoint);
            BufferStatus status = c.GetBufferStatus(Target.Out2);
            Assert.AreEqual(Points, status.FinalDataPoint);
            Assert.IsTrue(status.Stopped);
            Assert.AreEqual(0u, status.Recording);
        }

        [Test]
        public void TheThreeFormsAgree([Values(0u, 1u)] uint output)
        {
            var target = new Target(TargetKind.Out, output);
            double[] normal = c.ReadBuffer(target, BufferForm.Normal, 1, Points);
            double[] binary = c.ReadBuffer(target, BufferForm.Binary, 1, Points);
            double[] rapid = c.ReadBuffer(target, BufferForm.Rapid, 1, Points);
            Assert.AreEqual(Points, normal.Length);
            Assert.That(normal.Distinct().Count(), Is.GreaterThan(1), "the signal varies");
            CollectionAssert.AreEqual(Millionths(normal), Millionths(binary), "binary");
            CollectionAssert.AreEqual(Millionths(normal), Millionths(rapid), "rapid");
        }

        [Test]
        public void ChunksWithProgressGiveTheSamePoints()
        {
            double[] whole = c.ReadBuffer(Target.Out1, BufferForm.Binary, 1, Points);
            var progress = new List<string>();
            FrameTrace trace = FrameTrace.Mark();
            double[] chunked = c.ReadBuffer(Target.Out1, BufferForm.Binary, 1, Points,
                                            new FetchOptions { Chunk = 100, Progress = (read, total) => { progress.Add(read + "/" + total); return true; } });
            CollectionAssert.AreEqual(Millionths(whole), Millionths(chunked));
            CollectionAssert.AreEqual(new[] { "100/300", "200/300", "300/300" }, progress);
            Assert.AreEqual(3, trace.Requests(VirtualControllers.Plain).Count, "one request a chunk");

            double[] middle = c.ReadBuffer(Target.Out1, BufferForm.Normal, 101, 150);
            CollectionAssert.AreEqual(Millionths(whole.Skip(100).Take(50).ToArray()), Millionths(middle));
        }

        [Test]
        public void ProgressCallbackCancelsBeforeTheNextChunk()
        {
            var values = new List<double>();
            FrameTrace trace = FrameTrace.Mark();
            FetchResult result = c.ReadBuffer(Target.Out1, BufferForm.Rapid, 1, Points, values, new FetchOptions { Chunk = 100, Progress = (read, total) => false });
            Assert.IsTrue(result.Cancelled);
            Assert.AreEqual(100u, result.PointsRead);
            Assert.AreEqual(100, values.Count);
            Assert.AreEqual(1, trace.Requests(VirtualControllers.Plain).Count);
            Assert.AreEqual(100, c.ReadBuffer(Target.Out1, BufferForm.Rapid, 1, Points, new FetchOptions { Chunk = 100, Progress = (read, total) => false }).Length);
        }

        [Test]
        public void FailedChunkKeepsThePointsBeforeIt()
        {
            // Points beyond the last recorded one are the controller's to refuse.
            var values = new List<double>();
            var error = Assert.Throws<Kvx7Exception>(() => c.ReadBuffer(Target.Out1, BufferForm.Normal, 1, Points + 100, values, new FetchOptions { Chunk = 100 }));
            Assert.AreEqual("KVX7_GetBufferDataNormal", error.Operation);
            Assert.AreEqual("KVX7_ERR_CONTROLLER", error.ResultName);
            Assert.AreEqual((int)Points, values.Count);
            CollectionAssert.AreEqual(Millionths(c.ReadBuffer(Target.Out1, BufferForm.Normal, 1, Points)), Millionths(values.ToArray()));
        }

        [Test]
        public void LimitDataWrittenIsReadBack([Values(LimitData.UpperLimit1, LimitData.LowerLimit2)] LimitData which)
        {
            double[] values = { 1.5, -2.25, 0.0, 999.999999, -999.999999, 0.000001 };
            c.WriteLimitData(which, 10, values);
            CollectionAssert.AreEqual(Millionths(values), Millionths(c.ReadLimitData(which, 10, 15)));
        }
    }
}
