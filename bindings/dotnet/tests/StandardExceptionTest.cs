// The exception types .NET code catches by habit: a null argument, an undefined enum value, a
// closed Controller, a controller that does not answer, a wait that runs out of time.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using Kvx7.Interop;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class StandardExceptionTest
    {
        public static readonly object[] NullArguments =
        {
            new object[] { "serial", (Action<Controller>)(c => Controller.Open(null)) },
            new object[] { "name", (Action<Controller>)(c => c.Get<uint>(null, Target.Out1)) },
            new object[] { "name", (Action<Controller>)(c => c.Get<double>(null)) },
            new object[] { "name", (Action<Controller>)(c => c.Set(null, Target.Out1, 3)) },
            new object[] { "name", (Action<Controller>)(c => c.Set(null, 1.5m)) },
            new object[] { "name", (Action<Controller>)(c => c.Read((string)null, Target.Out2)) },
            new object[] { "name", (Action<Controller>)(c => c.Write((string)null, Target.Out2, 1)) },
            new object[] { "entry", (Action<Controller>)(c => c.Read((CatalogueEntry)null, Target.Out1)) },
            new object[] { "entry", (Action<Controller>)(c => c.Write((CatalogueEntry)null, Target.Out1, 1)) },
            new object[] { "value", (Action<Controller>)(c => c.Write("out-span", Target.Out1, null)) },
            new object[] { "values", (Action<Controller>)(c => c.WriteLimitData(LimitData.UpperLimit2, 1, null)) },
            new object[] { "values", (Action<Controller>)(c => c.ReadBuffer(Target.Out1, BufferForm.Binary, 1, 10, (List<double>)null)) },
            new object[] { "settings", (Action<Controller>)(c => c.ConfigureBuffering(null)) },
            new object[] { "nameOrExport", (Action<Controller>)(c => Catalogue.Find(null)) },
        };

        [TestCaseSource("NullArguments")]
        public void ANullArgumentIsAnArgumentNullExceptionNamingIt(string parameter, Action<Controller> call)
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                FrameTrace trace = FrameTrace.Mark();
                var thrown = Assert.Throws<ArgumentNullException>(() => call(c));
                Assert.AreEqual(parameter, thrown.ParamName);
                CollectionAssert.IsEmpty(trace.Requests(VirtualControllers.Plain), "nothing sent");
            }
        }

        public static readonly object[] UndefinedEnumValues =
        {
            new object[] { "form", (Action<Controller>)(c => c.ReadBuffer(Target.Out1, (BufferForm)3, 1, 10)) },
            new object[] { "form", (Action<Controller>)(c => c.ReadBuffer(Target.Out2, (BufferForm)(-1), 1, 10, new List<double>())) },
            new object[] { "form", (Action<Controller>)(c => c.ReadBufferAsync(Target.Out1, (BufferForm)7, 1, 10)) },
            new object[] { "which", (Action<Controller>)(c => c.ReadLimitData((LimitData)4, 1, 10)) },
            new object[] { "which", (Action<Controller>)(c => c.WriteLimitData((LimitData)(-2), 1, new[] { 1.0 })) },
            new object[] { "kind", (Action<Controller>)(c => new Target((TargetKind)3, 0)) },
            new object[] { "context", (Action<Controller>)(c => Results.ResultName(4, 0, (ResultContext)9)) },
            new object[] { "context", (Action<Controller>)(c => new Kvx7Exception("KVX7_X", 6, 0, (ResultContext)3)) },
        };

        [TestCaseSource("UndefinedEnumValues")]
        public void AnUndefinedEnumValueIsAnArgumentOutOfRangeException(string parameter, Action<Controller> call)
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                FrameTrace trace = FrameTrace.Mark();
                var thrown = Assert.Throws<ArgumentOutOfRangeException>(() => call(c));
                Assert.AreEqual(parameter, thrown.ParamName);
                CollectionAssert.IsEmpty(trace.Requests(VirtualControllers.Plain), "nothing sent");
            }
        }

        public static readonly object[] CallsOnAClosedController =
        {
            new object[] { "Measure", (Action<Controller>)(c => c.Measure()) },
            new object[] { "MeasureValues", (Action<Controller>)(c => c.MeasureValues()) },
            new object[] { "Get", (Action<Controller>)(c => c.Get<uint>("out-average-times", Target.Out1)) },
            new object[] { "Set", (Action<Controller>)(c => c.Set("out-span", Target.Out2, 1.5)) },
            new object[] { "ReadBuffer", (Action<Controller>)(c => c.ReadBuffer(Target.Out1, BufferForm.Rapid, 1, 5)) },
            new object[] { "ReadLimitData", (Action<Controller>)(c => c.ReadLimitData(LimitData.LowerLimit1, 1, 5)) },
            new object[] { "SetTimeouts", (Action<Controller>)(c => c.SetTimeouts(100, 100)) },
            new object[] { "WaitUntilStopped", (Action<Controller>)(c => c.WaitUntilStopped(TimeSpan.FromSeconds(5))) },
            new object[] { "WaitUntilStoppedAsync", (Action<Controller>)(c => c.WaitUntilStoppedAsync(TimeSpan.FromSeconds(5))) },
            new object[] { "ReadBufferAsync", (Action<Controller>)(c => c.ReadBufferAsync(Target.Out1, BufferForm.Binary, 1, 5)) },
            new object[] { "Serial", (Action<Controller>)(c => { var unused = c.Serial; }) },
            new object[] { "Handle", (Action<Controller>)(c => { var unused = c.Handle; }) },
            new object[] { "BlockCheck", (Action<Controller>)(c => c.BlockCheck = false) },
            new object[] { "ReadRetries", (Action<Controller>)(c => { var unused = c.ReadRetries; }) },
        };

        [TestCaseSource("CallsOnAClosedController")]
        public void ACallAfterDisposeIsAnObjectDisposedException(string what, Action<Controller> call)
        {
            Controller c = Controller.Open(VirtualControllers.Plain);
            c.Dispose();
            var thrown = Assert.Throws<ObjectDisposedException>(() => call(c), what);
            Assert.AreEqual("Kvx7.Controller", thrown.ObjectName);
            StringAssert.Contains("SIM00001 is closed", thrown.Message);
            // Close then Dispose alike.
            Controller closed = Controller.Open(VirtualControllers.Plain);
            closed.Close();
            Assert.Throws<ObjectDisposedException>(() => call(closed), what);
            closed.Dispose();
        }

        [Test]
        public void ASilentControllerIsATimeoutThatIsStillAKvx7Exception()
        {
            using (Controller c = Controller.Open(VirtualControllers.Silent))
            {
                c.SetTimeouts(150, 150);
                var watch = Stopwatch.StartNew();
                Kvx7Exception caught = null;
                try
                {
                    c.Measure();
                }
                catch (Kvx7Exception error)   // as code written for the base type catches it
                {
                    caught = error;
                }
                Assert.IsInstanceOf<Kvx7TimeoutException>(caught);
                Assert.Less(watch.Elapsed, TimeSpan.FromSeconds(5), "failed after the short timeout, not the default 10 s");
                Assert.AreEqual(TimeSpan.FromMilliseconds(150), ((Kvx7TimeoutException)caught).Timeout);
                Assert.AreEqual("KVX7_GetOutAll: KVX7_ERR_COMMUNICATION (6), no reply within 150 ms", caught.Message);
            }
        }

        [Test]
        public void AnErrorReplyAndAGarbledReplyAreNoTimeouts()
        {
            using (Controller c = Controller.Open(VirtualControllers.ErrorReplies))
            {
                c.SetTimeouts(150, 150);
                var error = Assert.Throws<Kvx7Exception>(() => c.Measure());
                Assert.AreEqual("KVX7_ERR_CONTROLLER", error.ResultName);
            }
            // A reply the binding cannot read is a communication failure at once, not silence.
            var garbled = new Kvx7Exception("KVX7_GetOutAll", NativeMethods.KVX7_ERR_COMMUNICATION, 0, ResultContext.Device);
            Assert.IsNotInstanceOf<Kvx7TimeoutException>(garbled);
        }

        // Mode 1 without a self-stop records until it is stopped: a wait for its end runs out of time.
        internal static void WithARecordingThatNeverStops(Action<Controller> test)
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                c.ConfigureBuffering(new BufferingSettings { Mode = 1, SelfStop = 0, StoreNum = 96000 });
                c.StartBuffering();
                try
                {
                    test(c);
                }
                finally
                {
                    c.StopBuffering();
                    c.ConfigureBuffering(new BufferingSettings { Mode = 0 });
                }
            }
        }

        [Test, Timeout(30000)]
        public void WaitUntilStoppedRunsOutOfTimeWithATimeoutException()
        {
            WithARecordingThatNeverStops(c =>
            {
                var watch = Stopwatch.StartNew();
                var thrown = Assert.Throws<TimeoutException>(() => c.WaitUntilStopped(TimeSpan.FromMilliseconds(300)));
                Assert.GreaterOrEqual(watch.Elapsed, TimeSpan.FromMilliseconds(290));
                Assert.Less(watch.Elapsed, TimeSpan.FromSeconds(10));
                StringAssert.StartsWith("the recording of SIM00002 had not stopped after 0.3 s", thrown.Message);
                Assert.Throws<ArgumentOutOfRangeException>(() => c.WaitUntilStopped(TimeSpan.FromSeconds(-2)));
            });
        }

        [Test, Timeout(30000)]
        public void WaitUntilStoppedReturnsTheStoppedStatus()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = 40 });
                c.StartBuffering();
                BufferStatus status = c.WaitUntilStopped(TimeSpan.FromSeconds(20));
                Assert.IsTrue(status.Stopped);
                Assert.AreEqual(40u, status.FinalDataPoint);
            }
        }
    }
}
