// The high layer against virtual controllers: discovery, opening, settings by name, the
// measurement snapshot, memories, timeouts, retries and closing.
using System;
using System.Linq;
using System.Text.RegularExpressions;
using Kvx7.Interop;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class ControllerTest
    {
        [Test]
        public void ListShowsTheVirtualControllersInOrder()
        {
            ControllerInfo[] found = Controller.List();
            CollectionAssert.AreEqual(VirtualControllers.All, found.Select(c => c.Serial).ToArray());
            CollectionAssert.AreEqual(Enumerable.Range(0, VirtualControllers.All.Length).Select(i => (uint)i).ToArray(), found.Select(c => c.Index).ToArray());
        }

        [Test]
        public void LibraryVersionIsTheProjectsVersion()
        {
            Assert.AreEqual(new Version(Environment.GetEnvironmentVariable("KVX7_VERSION")), Controller.LibraryVersion());
            Assert.AreEqual(Controller.LibraryVersion(), typeof(Controller).Assembly.GetName().Version, "the assembly carries the library's version");
        }

        [Test]
        public void OpenBySerialAndByIndex()
        {
            using (Controller bySerial = Controller.Open(VirtualControllers.Plain))
            {
                Assert.IsTrue(bySerial.IsOpen);
                Assert.AreEqual(VirtualControllers.Plain, bySerial.Serial);
                Assert.IsFalse(bySerial.Handle.IsInvalid);
            }
            using (Controller byIndex = Controller.OpenByIndex(1))
            {
                Assert.AreEqual(VirtualControllers.Second, byIndex.Serial);
            }
        }

        [Test]
        public void SettingsOfEveryValueTypeAndTarget()
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                c.Set("out-average-times", Target.Out2, 3u);                 // integer, per output
                Assert.AreEqual(3u, c.Get<uint>("out-average-times", Target.Out2));
                c.Set("out-span", Target.Out1, 1.5);                         // decimal, six decimals kept
                Assert.AreEqual(1.5, c.Get<double>("out-span", Target.Out1));
                c.Set("head-alarm-delay-times", Target.HeadB, 500u);         // integer, per head
                Assert.AreEqual(500u, c.Get<uint>("head-alarm-delay-times", Target.HeadB));
                c.Set("out-trigger-delay", Target.Out1, 1234567u);           // count
                Assert.AreEqual(1234567u, c.Get<uint>("out-trigger-delay", Target.Out1));
                c.Set("sys-console-start-no", 12u);                          // the controller as a whole
                Assert.AreEqual(12u, c.Get<uint>("sys-console-start-no"));
                // A three-decimal row: rounded at the sixth decimal, then cut to three.
                c.Set("out-scaling-voltage-value-a", Target.Out1, 1.2345678);
                Assert.AreEqual(1.234, c.Get<double>("out-scaling-voltage-value-a", Target.Out1), 1e-9);
                // The untyped forms take the row's value as an object.
                c.Write("out-average-times", Target.Out1, 5);
                Assert.AreEqual(5u, c.Read("out-average-times", Target.Out1));
                Assert.IsInstanceOf<uint>(c.Read("alarm-state", Target.Out1));  // a state
                Assert.IsInstanceOf<double>(c.Read("measure-value", Target.Out2));
                c.Get<uint>("status");                                           // the port's status word, no request
            }
        }

        [Test]
        public void BlockCheckOffSendsStarsInItsPlace()
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                c.BlockCheck = false;
                FrameTrace trace = FrameTrace.Mark();
                c.Get<double>("out-span", Target.Out1);
                StringAssert.EndsWith("**<0D>", trace.Requests(VirtualControllers.Plain).Single());
                c.BlockCheck = true;
                trace = FrameTrace.Mark();
                c.Get<double>("out-span", Target.Out1);
                StringAssert.DoesNotEndWith("**<0D>", trace.Requests(VirtualControllers.Plain).Single());
            }
        }

        [Test]
        public void MeasureDecodesTheCombinedReplyAsTheHeaderLaysItOut()
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                FrameTrace trace = FrameTrace.Mark();
                Measurement m = c.Measure();
                // 17 characters an output: the value (sign, three digits, '.', six digits), then High, Go,
                // Low, external outputs 1 and 2, and the alarm.
                Match reply = Regex.Match(trace.Replies(VirtualControllers.Plain).Single(), @"([+-]\d{3}\.\d{6})([01]{5})(.)([+-]\d{3}\.\d{6})([01]{5})(.)");
                Assert.IsTrue(reply.Success, "the reply carries both outputs");
                for (int output = 0; output < 2; ++output)
                {
                    OutputReading reading = m.Outputs[output];
                    string states = reply.Groups[2 + output * 3].Value;
                    Assert.AreEqual(double.Parse(reply.Groups[1 + output * 3].Value, System.Globalization.CultureInfo.InvariantCulture), reading.Value, 1e-9);
                    Assert.AreEqual(new[] { states[0] == '1', states[1] == '1', states[2] == '1', states[3] == '1', states[4] == '1' },
                                    new[] { reading.High, reading.Go, reading.Low, reading.ExtOut1, reading.ExtOut2 }, "OUT" + (output + 1));
                    Assert.AreEqual(reply.Groups[3 + output * 3].Value != "0", reading.Alarm);
                }
                Assert.AreEqual(m.Outputs[0], m.Out1);
                Assert.AreEqual(m.Outputs[1], m.Out2);

                trace = FrameTrace.Mark();
                double[] values = c.MeasureValues();
                Match two = Regex.Match(trace.Replies(VirtualControllers.Plain).Single(), @"([+-]\d{3}\.\d{6})([+-]\d{3}\.\d{6})");
                Assert.IsTrue(two.Success);
                Assert.AreEqual(2, values.Length);
                Assert.AreEqual(double.Parse(two.Groups[1].Value, System.Globalization.CultureInfo.InvariantCulture), values[0], 1e-9);
                Assert.AreEqual(double.Parse(two.Groups[2].Value, System.Globalization.CultureInfo.InvariantCulture), values[1], 1e-9);
            }
        }

        [Test]
        public void MemoriesChangeCopySaveAndInitialise()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                c.ChangeMemory(9);  // never written: holds what an initialised memory holds
                uint initial = c.Get<uint>("out-average-times", Target.Out1);
                uint changed = initial == 7 ? 8u : 7u;

                c.ChangeMemory(2);
                Assert.AreEqual(2u, c.ActiveMemory());
                c.Set("out-average-times", Target.Out1, changed);
                c.CopyMemory(2, 5, 0);  // everything
                c.ChangeMemory(5);
                Assert.AreEqual(5u, c.ActiveMemory());
                Assert.AreEqual(changed, c.Get<uint>("out-average-times", Target.Out1), "copied from memory 2");
                c.SaveMemory(0);
                c.InitialiseMemory(0);  // the active memory
                Assert.AreEqual(initial, c.Get<uint>("out-average-times", Target.Out1), "memory 5 initialised");
                c.ChangeMemory(2);
                Assert.AreEqual(changed, c.Get<uint>("out-average-times", Target.Out1), "memory 2 kept its value");
                c.ChangeMemory(0);
            }
        }

        [Test]
        public void ReadRetriesSendAReadAgainAfterALostReply()
        {
            using (Controller c = Controller.Open(VirtualControllers.Dropping))
            {
                c.SetTimeouts(200, 200);
                Assert.AreEqual(0, c.ReadRetries);
                c.Get<uint>("out-average-times", Target.Out1);  // exchange 1 answered
                // 2 lost: silence, so a timeout, and still a line failure that a retry is sent for.
                var lost = Assert.Throws<Kvx7TimeoutException>(() => c.Get<uint>("out-average-times", Target.Out1));
                Assert.AreEqual("KVX7_ERR_COMMUNICATION", lost.ResultName);
                Assert.AreEqual(TimeSpan.FromMilliseconds(200), lost.Timeout);
                c.ReadRetries = 1;
                FrameTrace trace = FrameTrace.Mark();
                c.Get<uint>("out-average-times", Target.Out1);  // 3 answered
                c.Get<uint>("out-average-times", Target.Out1);  // 4 lost, 5 answered
                Assert.AreEqual(3, trace.Requests(VirtualControllers.Dropping).Count, "one read sent twice");
            }
        }

        [Test]
        public void UsingBlockClosesTheControllerWhenAnExceptionLeavesIt()
        {
            Controller kept = null;
            ControllerHandle handle = null;
            var thrown = Assert.Throws<Kvx7Exception>(() =>
            {
                using (Controller c = Controller.Open(VirtualControllers.Second))
                {
                    kept = c;
                    handle = c.Handle;
                    c.Set("out-span", Target.Out1, 12.0);  // refused: outside 0.1 to 9.999999
                }
            });
            Assert.AreEqual("KVX7_OutSpan", thrown.Operation);
            Assert.IsFalse(kept.IsOpen);
            Assert.IsTrue(handle.IsClosed, "the SafeHandle was released");
            var refused = Assert.Throws<ObjectDisposedException>(() => kept.Get<uint>("out-average-times", Target.Out1));
            StringAssert.Contains("SIM00002 is closed", refused.Message);
            // The driver saw the close: the controller opens again.
            using (Controller again = Controller.Open(VirtualControllers.Second))
            {
                Assert.IsTrue(again.IsOpen);
            }
        }

        [Test]
        public void CloseReportsAndIsFinal()
        {
            Controller c = Controller.Open(VirtualControllers.Plain);
            c.Close();
            Assert.IsFalse(c.IsOpen);
            c.Close();    // nothing left to close
            c.Dispose();
            Assert.Throws<ObjectDisposedException>(() => { var unused = c.Serial; });
        }

        [Test]
        public void LowLayerCallsTakeTheHighLayersHandle()
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                uint value = 4;
                Assert.AreEqual(NativeMethods.KVX7_OK, NativeMethods.KVX7_OutAverageTimes(c.Handle.DangerousGetHandle(), 0, 1, ref value, 1));
                Assert.AreEqual(4u, c.Get<uint>("out-average-times", Target.Out1));
            }
        }
    }
}
