// Settings written and read in every C# number type that holds the value: the literal a caller
// types (3, 3L, 2.5m) is taken as it is, and a value a type cannot hold is refused with the type
// to use.
using System;
using System.Globalization;
using System.Linq;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class NumberTest
    {
        // Written as the caller's C# type, read back as the row's value; each case its own value.
        public static readonly object[] Writes =
        {
            new object[] { "int to a whole row", (Action<Controller>)(c => { int n = 3; c.Set("out-average-times", Target.Out1, n); }), "out-average-times", Target.Out1, 3m },
            new object[] { "long to a whole row", (Action<Controller>)(c => c.Set("out-average-times", Target.Out2, 7L)), "out-average-times", Target.Out2, 7m },
            new object[] { "ulong to a whole row", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, 11UL)), "out-average-times", Target.Out1, 11m },
            new object[] { "whole double to a whole row", (Action<Controller>)(c => c.Set("out-average-times", Target.Out2, 5.0)), "out-average-times", Target.Out2, 5m },
            new object[] { "whole float to a whole row", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, 6f)), "out-average-times", Target.Out1, 6m },
            new object[] { "whole decimal to a whole row", (Action<Controller>)(c => c.Set("out-average-times", Target.Out2, 9.000m)), "out-average-times", Target.Out2, 9m },
            new object[] { "int to a whole row of the controller", (Action<Controller>)(c => c.Set("sys-console-start-no", 13)), "sys-console-start-no", Target.Whole, 13m },
            new object[] { "short through Write", (Action<Controller>)(c => c.Write("sys-console-start-no", Target.Whole, (short)14)), "sys-console-start-no", Target.Whole, 14m },
            new object[] { "int to a decimal row", (Action<Controller>)(c => c.Set("out-span", Target.Out1, 2)), "out-span", Target.Out1, 2m },
            new object[] { "negative long to a decimal row", (Action<Controller>)(c => c.Set("out-offset-input", Target.Out2, -4L)), "out-offset-input", Target.Out2, -4m },
            new object[] { "decimal to a decimal row", (Action<Controller>)(c => c.Set("out-span", Target.Out2, 1.25m)), "out-span", Target.Out2, 1.25m },
            new object[] { "float to a decimal row", (Action<Controller>)(c => c.Set("out-offset-input", Target.Out1, 0.5f)), "out-offset-input", Target.Out1, 0.5m },
            new object[] { "six decimals as decimal", (Action<Controller>)(c => c.Set("out-offset-input", Target.Out1, 949.999999m)), "out-offset-input", Target.Out1, 949.999999m },
        };

        [TestCaseSource("Writes")]
        public void EveryNumberTypeIsTakenWhereItHoldsTheValue(string what, Action<Controller> write, string name, Target target, decimal expected)
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                write(c);
                Assert.AreEqual(expected, c.Get<decimal>(name, target), what);
            }
        }

        [Test]
        public void AWholeNumberForAThreeDecimalRowIsSentWithItsDecimals()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                FrameTrace trace = FrameTrace.Mark();
                c.Set("out-scaling-voltage-value-a", Target.Out1, 2);
                // WVH with OUT1's unit code and the value as the controller's decimal text.
                string request = trace.Requests(VirtualControllers.Second).Single();
                StringAssert.Contains("WVH", request);
                StringAssert.Contains("+002.000000", request);
                Assert.AreEqual("2.000", c.Get<decimal>("out-scaling-voltage-value-a", Target.Out1).ToString(CultureInfo.InvariantCulture),
                                "a decimal with the row's three decimals");
                Assert.AreEqual(2.0, c.Get<double>("out-scaling-voltage-value-a", Target.Out1));
            }
        }

        // Refused before anything is sent, with the type to use.
        public static readonly object[] Refusals =
        {
            new object[] { "fractional decimal", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, 2.5m)), "2.5 is not a whole number: out-average-times takes uint, int or long (0 to 16)" },
            new object[] { "fractional float", (Action<Controller>)(c => c.Set("out-average-times", Target.Out2, 3.25f)), "3.25 is not a whole number: out-average-times takes uint, int or long (0 to 16)" },
            new object[] { "infinite double", (Action<Controller>)(c => c.Set("sys-console-start-no", double.PositiveInfinity)), "Infinity is not a whole number: sys-console-start-no takes uint, int or long (0 to 15)" },
            new object[] { "negative int", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, -1)), "-1 is outside 0 to 16" },
            new object[] { "long above the limit", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, 17L)), "17 is outside 0 to 16" },
            new object[] { "ulong beyond every limit", (Action<Controller>)(c => c.Set("out-average-times", Target.Out1, ulong.MaxValue)), "18446744073709551615 is outside 0 to 16" },
            new object[] { "int above a decimal limit", (Action<Controller>)(c => c.Set("out-span", Target.Out1, 12)), "12.000000 is outside 0.1 to 9.999999" },
            new object[] { "decimal below a decimal limit", (Action<Controller>)(c => c.Set("out-offset-input", Target.Out1, -950.5m)), "-950.500000 is outside -950.0 to 950.0" },
            new object[] { "text for a whole row", (Action<Controller>)(c => c.Write("out-average-times", Target.Out1, "3")), "out-average-times takes a whole number as uint, int or long (0 to 16), not System.String" },
            new object[] { "read of a decimal row as int", (Action<Controller>)(c => c.Get<int>("out-offset-input", Target.Out1)), "out-offset-input holds a decimal number: read it as double or decimal, not int" },
            new object[] { "read of a decimal row as long", (Action<Controller>)(c => c.Get<long>("out-span", Target.Out2)), "out-span holds a decimal number: read it as double or decimal, not long" },
            new object[] { "read as text", (Action<Controller>)(c => c.Get<string>("out-average-times", Target.Out1)), "out-average-times holds a whole number: read it as uint or long, not System.String" },
        };

        [TestCaseSource("Refusals")]
        public void AValueATypeCannotHoldIsRefusedWithTheTypeToUse(string what, Action<Controller> call, string detail)
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                FrameTrace trace = FrameTrace.Mark();
                var refused = Assert.Throws<Kvx7Exception>(() => call(c), what);
                Assert.AreEqual("KVX7_ERR_PARAMETER", refused.ResultName);
                Assert.AreEqual(detail, refused.Detail, what);
                CollectionAssert.IsEmpty(trace.Requests(VirtualControllers.Second), "nothing sent");
            }
        }

        [Test]
        public void AWholeValueIsReadInEveryTypeThatHoldsIt()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                c.Set("out-trigger-delay", Target.Out1, 1234567);   // a count: up to 10 000 000
                Assert.AreEqual(1234567, c.Get<int>("out-trigger-delay", Target.Out1));
                Assert.AreEqual(1234567u, c.Get<uint>("out-trigger-delay", Target.Out1));
                Assert.AreEqual(1234567L, c.Get<long>("out-trigger-delay", Target.Out1));
                Assert.AreEqual(1234567UL, c.Get<ulong>("out-trigger-delay", Target.Out1));
                Assert.AreEqual(1234567f, c.Get<float>("out-trigger-delay", Target.Out1));   // below 2^24: exact
                Assert.AreEqual(1234567.0, c.Get<double>("out-trigger-delay", Target.Out1));
                Assert.AreEqual(1234567m, c.Get<decimal>("out-trigger-delay", Target.Out1));
                Assert.AreEqual(1234567u, c.Get<object>("out-trigger-delay", Target.Out1));
                var tooLarge = Assert.Throws<Kvx7Exception>(() => c.Get<short>("out-trigger-delay", Target.Out1));
                Assert.AreEqual("out-trigger-delay holds 1234567, which short cannot hold: read it as uint or long", tooLarge.Detail);
                tooLarge = Assert.Throws<Kvx7Exception>(() => c.Get<ushort>("out-trigger-delay", Target.Out1));
                Assert.AreEqual("out-trigger-delay holds 1234567, which ushort cannot hold: read it as uint or long", tooLarge.Detail);

                c.Set("head-alarm-delay-times", Target.HeadA, 300L);
                Assert.AreEqual((short)300, c.Get<short>("head-alarm-delay-times", Target.HeadA));
                var notAByte = Assert.Throws<Kvx7Exception>(() => c.Get<byte>("head-alarm-delay-times", Target.HeadA));
                Assert.AreEqual("head-alarm-delay-times holds 300, which byte cannot hold: read it as uint or long", notAByte.Detail);
                c.Set("sys-console-start-no", 9u);
                Assert.AreEqual((byte)9, c.Get<byte>("sys-console-start-no"));
                Assert.AreEqual((sbyte)9, c.Get<sbyte>("sys-console-start-no"));
            }
        }

        [Test]
        public void ADecimalValueIsReadAsFloatOnlyWhereAFloatHoldsIt()
        {
            using (Controller c = Controller.Open(VirtualControllers.Second))
            {
                c.Set("out-offset-input", Target.Out2, 1.5m);
                Assert.AreEqual(1.5f, c.Get<float>("out-offset-input", Target.Out2));
                c.Set("out-offset-input", Target.Out2, 949.999999);   // nine digits: a float keeps about seven
                Assert.AreEqual("949.999999", c.Get<decimal>("out-offset-input", Target.Out2).ToString(CultureInfo.InvariantCulture));
                Assert.AreEqual(949.999999, c.Get<double>("out-offset-input", Target.Out2), 1e-9);
                var refused = Assert.Throws<Kvx7Exception>(() => c.Get<float>("out-offset-input", Target.Out2));
                Assert.AreEqual("out-offset-input holds 949.999999, which float cannot hold: read it as double or decimal", refused.Detail);
                c.Set("out-offset-input", Target.Out2, -3);
                Assert.AreEqual("-3.000000", c.Get<decimal>("out-offset-input", Target.Out2).ToString(CultureInfo.InvariantCulture));
                // A three-decimal row comes as a decimal of three decimals, whatever the wire's six.
                c.Set("out-scaling-voltage-value-b", Target.Out2, -7.125);
                Assert.AreEqual("-7.125", c.Get<decimal>("out-scaling-voltage-value-b", Target.Out2).ToString(CultureInfo.InvariantCulture));
                Assert.AreEqual(-7.125f, c.Get<float>("out-scaling-voltage-value-b", Target.Out2));
            }
        }
    }
}
