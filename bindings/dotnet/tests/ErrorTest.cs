// Each kind of failure once, as Kvx7Exception carries it, and the naming rules of result numbers.
using System;
using System.Collections.Generic;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class ErrorTest
    {
        // A refusal: every case is thrown before a request goes out, so the frame trace shows no
        // request between the refused call and the read that follows it.
        public static readonly object[] Refusals =
        {
            new object[] { "value above the limit", (Action<Controller>)(c => c.Set("out-span", Target.Out1, 12.0)), "KVX7_OutSpan", "12.000000 is outside 0.1 to 9.999999" },
            new object[] { "value below the limit", (Action<Controller>)(c => c.Set("head-peak-search-min-level", Target.HeadA, 99u)), "KVX7_HeadPeakSearchMinLevel", "99 is outside 100 to 400" },
            new object[] { "fraction for a whole number", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, 2.5)), "KVX7_OutAverageTimes", "2.5 is not a whole number: out-average-times takes uint, int or long (0 to 16)" },
            new object[] { "text for a decimal", (Action<Controller>)(c => c.Write("out-span", Target.Out1, "1.5")), "KVX7_OutSpan", "out-span takes a decimal number as double or decimal (0.1 to 9.999999), not System.String" },
            new object[] { "not a number", (Action<Controller>)(c => c.Set("out-span", Target.Out1, double.NaN)), "KVX7_OutSpan", "a decimal number is needed, not NaN" },
            new object[] { "head row at an output", (Action<Controller>)(c => c.Set("head-alarm-delay-times", Target.Out1, 5u)), "KVX7_HeadAlarmDelayTimes", "head-alarm-delay-times is addressed at head A or B" },
            new object[] { "output row without one", (Action<Controller>)(c => c.Get<uint>("out-average-times")), "KVX7_OutAverageTimes", "out-average-times is addressed at OUT1 or OUT2" },
            new object[] { "selector beyond OUT2", (Action<Controller>)(c => c.Get<uint>("out-average-times", new Target(TargetKind.Out, 2))), "KVX7_OutAverageTimes", "out-average-times is addressed at OUT1 or OUT2" },
            new object[] { "state written", (Action<Controller>)(c => c.Set("alarm-state", Target.Out1, 1u)), "KVX7_GetAlarmState", "alarm-state cannot be written" },
            new object[] { "action read", (Action<Controller>)(c => c.Get<uint>("exec-mem-save")), "KVX7_ExecMemSave", "exec-mem-save cannot be read" },
            new object[] { "read of the wrong type", (Action<Controller>)(c => c.Get<uint>("out-span", Target.Out1)), "KVX7_OutSpan", "out-span holds a decimal number: read it as double or decimal, not uint" },
            new object[] { "unknown name", (Action<Controller>)(c => c.Get<uint>("out-nothing", Target.Out1)), "out-nothing", "no such setting or state" },
            new object[] { "memory copy beyond memory 15", (Action<Controller>)(c => c.CopyMemory(16, 0, 0)), "KVX7_ExecMemCopy", "from 16 is outside 0 to 15" },
            new object[] { "memory copy of what 3", (Action<Controller>)(c => c.CopyMemory(0, 1, 3)), "KVX7_ExecMemCopy", "what 3 is outside 0 to 2" },
            new object[] { "buffered points beyond 99999", (Action<Controller>)(c => c.ReadBuffer(Target.Out1, BufferForm.Normal, 1, 100000)), "KVX7_GetBufferDataNormal", "points 1 to 100000 are not a range within 1 to 99999" },
            new object[] { "buffer read of a head", (Action<Controller>)(c => c.ReadBuffer(Target.HeadA, BufferForm.Binary, 1, 10)), "KVX7_GetBufferBinaryData", "the buffer is read per output: OUT1 or OUT2" },
            new object[] { "chunk of 0 points", (Action<Controller>)(c => c.ReadBuffer(Target.Out1, BufferForm.Rapid, 1, 10, new FetchOptions { Chunk = 0 })), "KVX7_GetBufferDataRapid", "a chunk is 1 to 99999 points" },
            new object[] { "limit value out of range", (Action<Controller>)(c => c.WriteLimitData(LimitData.UpperLimit1, 1, new[] { 1.0, 1000.0 })), "KVX7_BufferUpperLimit1Data", "the value of point 2 is outside -999.999999 to 999.999999" },
            new object[] { "limit points beyond 96000", (Action<Controller>)(c => c.ReadLimitData(LimitData.LowerLimit2, 95999, 96001)), "KVX7_BufferLowerLimit2Data", "points 95999 to 96001 are not a range within 1 to 96000" },
            new object[] { "buffering value checked before any is written", (Action<Controller>)(c => c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = 0 })), "KVX7_BufferStoreNum", "0 is outside 1 to 96000" },
            new object[] { "timeout of 0 ms", (Action<Controller>)(c => c.SetTimeouts(0, 100)), "KVX7_Maintenance", "timeouts must be 1 ms to 4294967295 ms" },
        };

        [TestCaseSource("Refusals")]
        public void ValueRefusedWithNothingSent(string what, Action<Controller> call, string operation, string detail)
        {
            using (Controller c = Controller.Open(VirtualControllers.Plain))
            {
                FrameTrace trace = FrameTrace.Mark();
                var refused = Assert.Throws<Kvx7Exception>(() => call(c), what);
                Assert.AreEqual(operation, refused.Operation);
                Assert.AreEqual(5u, refused.Result);
                Assert.AreEqual("KVX7_ERR_PARAMETER", refused.ResultName);
                Assert.AreEqual(ResultContext.Api, refused.Context);
                Assert.AreEqual(0, refused.ControllerCode);
                Assert.AreEqual(detail, refused.Detail);
                Assert.AreEqual(operation + ": KVX7_ERR_PARAMETER (5), " + detail, refused.Message);
                // The read that follows is the only request since the refusal: out-span's read code
                // RMK with OUT1's UnitCode 3.
                c.Get<double>("out-span", Target.Out1);
                var requests = trace.Requests(VirtualControllers.Plain);
                Assert.AreEqual(1, requests.Count, string.Join("\n", requests));
                StringAssert.StartsWith("%EE#RMK3", requests[0]);
            }
        }

        [Test]
        public void ControllerErrorReplyCarriesItsCode()
        {
            using (Controller c = Controller.Open(VirtualControllers.ErrorReplies))
            {
                var error = Assert.Throws<Kvx7Exception>(() => c.Get<uint>("out-average-times", Target.Out1));
                Assert.AreEqual("KVX7_OutAverageTimes", error.Operation);
                Assert.AreEqual(4u, error.Result);
                Assert.AreEqual("KVX7_ERR_CONTROLLER", error.ResultName);
                Assert.AreEqual(0x7F, error.ControllerCode);
                Assert.IsTrue(error.IsControllerError);
                Assert.AreEqual(ResultContext.Device, error.Context);
                Assert.AreEqual("KVX7_OutAverageTimes: KVX7_ERR_CONTROLLER (4), controller code 0x7F", error.Message);
                // An error reply is final: a read is not sent again however many retries are allowed.
                c.ReadRetries = 3;
                FrameTrace trace = FrameTrace.Mark();
                Assert.Throws<Kvx7Exception>(() => c.Measure());
                Assert.AreEqual(1, trace.Requests(VirtualControllers.ErrorReplies).Count);
            }
        }

        [Test]
        public void SilentControllerFailsWithinTheShortTimeout()
        {
            using (Controller c = Controller.Open(VirtualControllers.Silent))
            {
                c.SetTimeouts(100, 100);
                var silence = Assert.Throws<Kvx7TimeoutException>(() => c.Get<double>("out-span", Target.Out2));
                Assert.AreEqual(6u, silence.Result);
                Assert.AreEqual("KVX7_ERR_COMMUNICATION", silence.ResultName);
                Assert.AreEqual(0, silence.ControllerCode);
                Assert.AreEqual(TimeSpan.FromMilliseconds(100), silence.Timeout);
                Assert.AreEqual("KVX7_OutSpan: KVX7_ERR_COMMUNICATION (6), no reply within 100 ms", silence.Message);
            }
        }

        [Test]
        public void DriverStatusIsNamedWithTheDriversReason()
        {
            var missing = Assert.Throws<Kvx7Exception>(() => Controller.Open("NOSUCH99"));
            Assert.AreEqual("KVX7_Open", missing.Operation);
            Assert.AreEqual(2u, missing.Result);
            Assert.AreEqual("FT_DEVICE_NOT_FOUND", missing.ResultName);
            Assert.AreEqual(ResultContext.Link, missing.Context);
            StringAssert.Contains("NOSUCH99", missing.Detail, "our driver tells why");
            StringAssert.StartsWith("KVX7_Open: FT_DEVICE_NOT_FOUND (2), ", missing.Message);

            using (Controller.Open(VirtualControllers.Plain))
            {
                var twice = Assert.Throws<Kvx7Exception>(() => Controller.Open(VirtualControllers.Plain));
                Assert.AreEqual(3u, twice.Result);
                Assert.AreEqual("FT_DEVICE_NOT_OPENED", twice.ResultName);
                StringAssert.Contains("already open", twice.Detail);
            }
            var beyond = Assert.Throws<Kvx7Exception>(() => Controller.OpenByIndex(99));
            Assert.AreEqual("KVX7_GetSerialNumber", beyond.Operation);
            Assert.AreEqual(ResultContext.Link, beyond.Context);
        }

        // The C++ API's rules: a number is named by what the call's context shows.
        [TestCase(0u, 0, ResultContext.Device, "KVX7_OK")]
        [TestCase(4u, 0x7F, ResultContext.Device, "KVX7_ERR_CONTROLLER")]
        [TestCase(4u, -1, ResultContext.Device, "KVX7_ERR_CONTROLLER")]
        [TestCase(4u, 0, ResultContext.Device, "FT_IO_ERROR")]
        [TestCase(4u, 0, ResultContext.Link, "FT_IO_ERROR")]
        [TestCase(5u, 0, ResultContext.Api, "KVX7_ERR_PARAMETER")]
        [TestCase(5u, 0, ResultContext.Device, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES")]
        [TestCase(5u, 0, ResultContext.Link, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES")]
        [TestCase(6u, 0, ResultContext.Device, "KVX7_ERR_COMMUNICATION")]
        [TestCase(6u, 0, ResultContext.Link, "FT_INVALID_PARAMETER")]
        [TestCase(9u, 0, ResultContext.Device, "KVX7_ERR_MEMORY")]
        [TestCase(9u, 0, ResultContext.Link, "FT_DEVICE_NOT_OPENED_FOR_WRITE")]
        [TestCase(2u, 0, ResultContext.Link, "FT_DEVICE_NOT_FOUND")]
        [TestCase(19u, 0, ResultContext.Device, "FT_DEVICE_LIST_NOT_READY")]
        [TestCase(20u, 0, ResultContext.Device, "FT_STATUS 20")]
        [TestCase(77u, 0, ResultContext.Link, "FT_STATUS 77")]
        public void ResultNames(uint result, int controllerCode, ResultContext context, string name)
        {
            Assert.AreEqual(name, Results.ResultName(result, controllerCode, context));
            Assert.AreEqual(name, new Kvx7Exception("KVX7_X", result, controllerCode, context).ResultName);
        }

        [TestCase(6, "0x06")]
        [TestCase(0x7F, "0x7F")]
        [TestCase(-1, "unreadable")]
        public void ControllerCodes(int code, string text)
        {
            Assert.AreEqual(text, Results.ControllerCodeText(code));
            Assert.AreEqual("KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code " + text,
                            new Kvx7Exception("KVX7_OutSpan", 4, code, ResultContext.Device).Message);
        }
    }
}
