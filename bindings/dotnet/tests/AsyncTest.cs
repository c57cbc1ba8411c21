// The long operations as tasks: a buffered read and the wait for a recording's end, cancelled
// through a CancellationToken between two requests.
using System;
using System.Diagnostics;
using System.Linq;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class AsyncTest
    {
        const uint Points = 300;

        static Controller Recorded()
        {
            Controller c = Controller.Open(VirtualControllers.Second);
            c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = Points });
            c.StartBuffering();
            c.WaitUntilStopped(TimeSpan.FromSeconds(20));
            return c;
        }

        // The task's own exception, as await would throw it.
        static Exception Failure(Task task)
        {
            var aggregate = Assert.Throws<AggregateException>(() => task.Wait(TimeSpan.FromSeconds(20)));
            return aggregate.InnerExceptions.Single();
        }

        [Test, Timeout(60000)]
        public void ReadBufferAsyncGivesThePointsOfReadBuffer()
        {
            using (Controller c = Recorded())
            {
                double[] expected = c.ReadBuffer(Target.Out2, BufferForm.Binary, 1, Points);
                Task<double[]> task = c.ReadBufferAsync(Target.Out2, BufferForm.Normal, 1, Points, new FetchOptions { Chunk = 70 });
                Assert.IsTrue(task.Wait(TimeSpan.FromSeconds(20)));
                Assert.AreEqual(Points, (uint)task.Result.Length);
                CollectionAssert.AreEqual(expected, task.Result);
            }
        }

        [Test, Timeout(60000)]
        public void ACancelledBufferReadStopsBetweenTwoChunks()
        {
            using (Controller c = Recorded())
            {
                using (var cancel = new CancellationTokenSource())
                {
                    FrameTrace trace = FrameTrace.Mark();
                    uint chunksSeen = 0;
                    Task<double[]> task = c.ReadBufferAsync(Target.Out1, BufferForm.Rapid, 1, Points, new FetchOptions
                    {
                        Chunk = 10,
                        Progress = (read, total) =>
                        {
                            if (++chunksSeen == 2)
                            {
                                cancel.Cancel();
                            }
                            return true;
                        },
                    }, cancel.Token);
                    Assert.IsInstanceOf<OperationCanceledException>(Failure(task));
                    Assert.IsTrue(task.IsCanceled);
                    Assert.AreEqual(2u, chunksSeen);
                    // Two of the thirty chunk requests went out (the rapid read's code is BRR... per chunk).
                    Assert.AreEqual(2, trace.Requests(VirtualControllers.Second).Count, string.Join("\n", trace.Requests(VirtualControllers.Second)));
                }
                // The controller is free again at once.
                Assert.AreEqual(Points, c.GetBufferStatus().FinalDataPoint);
            }
        }

        [Test]
        public void AReadWithATokenCancelledBeforeIsCancelledWithNothingSent()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                FrameTrace trace = FrameTrace.Mark();
                Task<double[]> task = c.ReadBufferAsync(Target.Out1, BufferForm.Binary, 1, 10, null, new CancellationToken(true));
                Assert.IsInstanceOf<OperationCanceledException>(Failure(task));
                CollectionAssert.IsEmpty(trace.Requests(VirtualControllers.Second));
            }
        }

        [Test, Timeout(60000)]
        public void WaitUntilStoppedAsyncEndsWithTheStoppedStatus()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = 50 });
                c.StartBuffering();
                Task<BufferStatus> task = c.WaitUntilStoppedAsync(TimeSpan.FromSeconds(20));
                Assert.IsTrue(task.Wait(TimeSpan.FromSeconds(25)));
                Assert.IsTrue(task.Result.Stopped);
                Assert.AreEqual(50u, task.Result.FinalDataPoint);
            }
        }

        [Test, Timeout(60000)]
        public void WaitUntilStoppedAsyncIsCancelledAndTimesOut()
        {
            StandardExceptionTest.WithARecordingThatNeverStops(c =>
            {
                using (var cancel = new CancellationTokenSource())
                {
                    var watch = Stopwatch.StartNew();
                    Task<BufferStatus> waiting = c.WaitUntilStoppedAsync(TimeSpan.FromSeconds(30), TimeSpan.FromMilliseconds(10), cancel.Token);
                    // Other calls take their turns beside the wait.
                    for (int i = 0; i < 5; ++i)
                    {
                        c.Measure();
                    }
                    Assert.IsFalse(waiting.IsCompleted, "the recording goes on");
                    cancel.CancelAfter(100);
                    Assert.IsInstanceOf<OperationCanceledException>(Failure(waiting));
                    Assert.IsTrue(waiting.IsCanceled);
                    Assert.Less(watch.Elapsed, TimeSpan.FromSeconds(15), "ended by the token, not the 30 s timeout");
                }
                Task<BufferStatus> timed = c.WaitUntilStoppedAsync(TimeSpan.FromMilliseconds(200));
                StringAssert.StartsWith("the recording of SIM00002 had not stopped after 0.2 s", Failure(timed).Message);
                Assert.IsInstanceOf<TimeoutException>(timed.Exception.InnerException);
            });
        }
    }
}
