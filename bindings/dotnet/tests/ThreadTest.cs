// Threads: calls on one Controller take turns, also from a progress callback, and a failure is
// named by the calling thread's own call whatever calls on other threads do in between.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class ThreadTest
    {
        // With the input offsets of -500 on OUT1 and +500 on OUT2, OUT1 reads about -500 and is Low,
        // OUT2 about +500 and High: a measurement that is not its own exchange's whole reply could not.
        static void OffsetTheOutputsApart(Controller c, double out1, double out2)
        {
            c.Set("out-offset-input", Target.Out1, out1);
            c.Set("out-offset-input", Target.Out2, out2);
        }

        static bool ReadsAsOffsetApart(Measurement m)
        {
            return Math.Abs(m.Out1.Value + 500.0) <= 0.9 && m.Out1.Low && !m.Out1.Go && !m.Out1.High && !m.Out1.Alarm &&
                   Math.Abs(m.Out2.Value - 500.0) <= 0.9 && m.Out2.High && !m.Out2.Go && !m.Out2.Low && !m.Out2.Alarm;
        }

        // Runs test on Plain with its outputs offset apart, and puts the offsets back after it.
        static void WithOutputsOffsetApart(Action<Controller> test)
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                double out1 = c.Get<double>("out-offset-input", Target.Out1);
                double out2 = c.Get<double>("out-offset-input", Target.Out2);
                OffsetTheOutputsApart(c, -500.0, 500.0);
                try
                {
                    test(c);
                }
                finally
                {
                    OffsetTheOutputsApart(c, out1, out2);
                }
            }
        }

        [Test]
        public void CallsFromSeveralThreadsOnOneControllerTakeTurns()
        {
            const int threadCount = 4;
            const int each = 50;
            WithOutputsOffsetApart(c =>
            {
                var failures = new List<string>[threadCount];
                var threads = new Thread[threadCount];
                FrameTrace trace = FrameTrace.Mark();
                for (int t = 0; t < threadCount; ++t)
                {
                    var mine = failures[t] = new List<string>();
                    threads[t] = new Thread(() =>
                    {
                        for (int i = 0; i < each; ++i)
                        {
                            try
                            {
                                if (!ReadsAsOffsetApart(c.Measure()))
                                {
                                    mine.Add("measurement " + i + " is not OUT1 -500 Low, OUT2 +500 High");
                                }
                            }
                            catch (Kvx7Exception error)
                            {
                                mine.Add(error.Message);
                            }
                        }
                    });
                    threads[t].Start();
                }
                foreach (Thread thread in threads)
                {
                    thread.Join();
                }
                for (int t = 0; t < threadCount; ++t)
                {
                    CollectionAssert.IsEmpty(failures[t], "thread " + t);
                }
                Assert.AreEqual(threadCount * each, trace.Requests(VirtualControllers.Plain).Count(r => r.StartsWith("%EE#RMB", StringComparison.Ordinal)),
                                "each measurement sent once");
            });
        }

        [Test]
        public void ACallFromTheProgressCallbackTakesItsTurnBetweenChunks()
        {
            WithOutputsOffsetApart(c =>
            {
                c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = 20 });
                c.StartBuffering();
                c.WaitUntilStopped(TimeSpan.FromSeconds(60), TimeSpan.FromMilliseconds(10));
                double[] whole = c.ReadBuffer(Target.Out1, BufferForm.Normal, 1, 20);
                var measuredApart = new List<bool>();
                Kvx7Exception closing = null;
                FrameTrace trace = FrameTrace.Mark();
                double[] values = c.ReadBuffer(Target.Out1, BufferForm.Normal, 1, 20, new FetchOptions
                {
                    Chunk = 10,
                    Progress = (read, total) =>
                    {
                        measuredApart.Add(ReadsAsOffsetApart(c.Measure()));
                        closing = closing ?? Assert.Throws<Kvx7Exception>(() => c.Close());
                        return true;
                    },
                });
                CollectionAssert.AreEqual(whole, values);
                CollectionAssert.AreEqual(new[] { true, true }, measuredApart);
                string[] expected = { "%EE#RLA3", "%EE#RMB", "%EE#RLA3", "%EE#RMB" };  // chunk, measure, chunk, measure
                List<string> requests = trace.Requests(VirtualControllers.Plain);
                Assert.AreEqual(expected.Length, requests.Count, string.Join(" ", requests));
                for (int i = 0; i < expected.Length; ++i)
                {
                    StringAssert.StartsWith(expected[i], requests[i]);
                }
                // The read around the callback still used the handle: closing it there is refused.
                Assert.IsNotNull(closing);
                Assert.AreEqual("KVX7_ERR_PARAMETER", closing.ResultName);
                Assert.AreEqual("the controller cannot be closed from inside a call on it", closing.Detail);
                Assert.IsTrue(c.IsOpen);
            });
        }

        [Test]
        public void AnErrorReplyIsNamedWhateverAnotherThreadDoes()
        {
            const int fetches = 3000;
            // Nothing is ever recorded on Second: every fetch is the controller's error 0x09, while
            // Plain answers every measurement on another thread in between.
            using (Controller empty = Controller.Open(VirtualControllers.Second))
            using (Controller measured = Controller.Open(VirtualControllers.Plain))
            {
                var measureFailures = new List<string>();
                int measurements = 0;
                bool fetching = true;
                var other = new Thread(() =>
                {
                    while (Volatile.Read(ref fetching))
                    {
                        try
                        {
                            measured.Measure();
                        }
                        catch (Kvx7Exception error)
                        {
                            measureFailures.Add(error.Message);
                        }
                        Interlocked.Increment(ref measurements);
                    }
                });
                other.Start();
                while (Volatile.Read(ref measurements) == 0)
                {
                    Thread.Yield();
                }
                var misnamed = new List<string>();
                try
                {
                    for (int i = 0; i < fetches; ++i)
                    {
                        try
                        {
                            empty.ReadBuffer(Target.Out1, BufferForm.Normal, 1, 10);
                            misnamed.Add("no error");
                        }
                        catch (Kvx7Exception error)
                        {
                            if (error.ResultName != "KVX7_ERR_CONTROLLER" || error.ControllerCode != 0x09)
                            {
                                misnamed.Add(error.Message);
                            }
                        }
                    }
                }
                finally
                {
                    Volatile.Write(ref fetching, false);
                    other.Join();
                }
                Assert.AreEqual(0, misnamed.Count, "of " + fetches + " fetches; the first: " + misnamed.FirstOrDefault());
                CollectionAssert.IsEmpty(measureFailures);
            }
        }
    }
}
