// The C# number types a setting's value may come in and go out as: any of them is taken and
// given where it holds the value exactly, and a refusal names the type to use.
using System;
using System.Collections.Generic;
using System.Globalization;

namespace Kvx7
{
    internal static class Numbers
    {
        static readonly Dictionary<Type, string> Keywords = new Dictionary<Type, string>
        {
            { typeof(sbyte), "sbyte" }, { typeof(byte), "byte" }, { typeof(short), "short" }, { typeof(ushort), "ushort" },
            { typeof(int), "int" }, { typeof(uint), "uint" }, { typeof(long), "long" }, { typeof(ulong), "ulong" },
            { typeof(float), "float" }, { typeof(double), "double" }, { typeof(decimal), "decimal" },
        };

        internal const string WholeTypes = "uint, int or long";
        internal const string DecimalTypes = "double or decimal";

        internal static bool IsNumberType(Type type) { return Keywords.ContainsKey(type); }

        internal static bool IsIntegralType(Type type)
        {
            return IsNumberType(type) && type != typeof(float) && type != typeof(double) && type != typeof(decimal);
        }

        // "int" for System.Int32; the full name for a type that is not a number.
        internal static string TypeName(Type type)
        {
            string keyword;
            return Keywords.TryGetValue(type, out keyword) ? keyword : type.FullName;
        }

        // "2.5", "-3", "NaN", as the caller wrote it.
        internal static string Text(object value)
        {
            if (value is double)
            {
                return ((double)value).ToString("R", CultureInfo.InvariantCulture);
            }
            if (value is float)
            {
                return ((float)value).ToString("R", CultureInfo.InvariantCulture);
            }
            return Convert.ToString(value, CultureInfo.InvariantCulture);
        }

        internal enum Shape { NotANumber, Whole, Fraction, NotFinite }

        // What a boxed number is; a whole one's value in whole, saturated at the long's range (which
        // every row's limits lie far inside).
        internal static Shape Classify(object value, out long whole)
        {
            whole = 0;
            if (value is int) { whole = (int)value; return Shape.Whole; }
            if (value is uint) { whole = (uint)value; return Shape.Whole; }
            if (value is long) { whole = (long)value; return Shape.Whole; }
            if (value is ulong) { whole = (ulong)value > long.MaxValue ? long.MaxValue : (long)(ulong)value; return Shape.Whole; }
            if (value is short) { whole = (short)value; return Shape.Whole; }
            if (value is ushort) { whole = (ushort)value; return Shape.Whole; }
            if (value is byte) { whole = (byte)value; return Shape.Whole; }
            if (value is sbyte) { whole = (sbyte)value; return Shape.Whole; }
            if (value is decimal)
            {
                decimal number = (decimal)value;
                if (decimal.Truncate(number) != number)
                {
                    return Shape.Fraction;
                }
                whole = number > long.MaxValue ? long.MaxValue : number < long.MinValue ? long.MinValue : (long)number;
                return Shape.Whole;
            }
            if (value is double || value is float)
            {
                double number = value is double ? (double)value : (float)value;
                if (double.IsNaN(number) || double.IsInfinity(number))
                {
                    return Shape.NotFinite;
                }
                if (Math.Floor(number) != number)
                {
                    return Shape.Fraction;
                }
                whole = number >= 9.2e18 ? long.MaxValue : number <= -9.2e18 ? long.MinValue : (long)number;
                return Shape.Whole;
            }
            return Shape.NotANumber;
        }

        // A boxed number as a double (exact for every value inside a row's limits); NaN for anything else.
        internal static double ToDouble(object value)
        {
            if (value is double) return (double)value;
            if (value is float) return (float)value;
            if (value is decimal) return (double)(decimal)value;
            long whole;
            if (Classify(value, out whole) == Shape.Whole)
            {
                return value is ulong ? (double)(ulong)value : whole;
            }
            return double.NaN;
        }

        // A whole row's value as a T, or null where T cannot hold it.
        internal static object FromWhole(uint value, Type type)
        {
            if (type == typeof(uint)) return value;
            if (type == typeof(long)) return (long)value;
            if (type == typeof(ulong)) return (ulong)value;
            if (type == typeof(double)) return (double)value;
            if (type == typeof(decimal)) return (decimal)value;
            if (type == typeof(int)) return value <= int.MaxValue ? (object)(int)value : null;
            if (type == typeof(short)) return value <= (uint)short.MaxValue ? (object)(short)value : null;
            if (type == typeof(ushort)) return value <= ushort.MaxValue ? (object)(ushort)value : null;
            if (type == typeof(byte)) return value <= byte.MaxValue ? (object)(byte)value : null;
            if (type == typeof(sbyte)) return value <= (uint)sbyte.MaxValue ? (object)(sbyte)value : null;
            if (type == typeof(float)) return (double)(float)value == value ? (object)(float)value : null;
            return null;
        }

        // A decimal row's value (whole millionths as the library read them) as a T with the row's
        // decimals, or null where T cannot hold it.
        internal static object FromDecimal(double value, int decimals, Type type)
        {
            // Built from the millionths with six decimals, then cut to the row's: 2 of a three-decimal
            // row is 2.000, as the controller keeps it.
            long millionths = Decimal6.ToMillionths(value);
            ulong magnitude = millionths < 0 ? (ulong)(-(millionths + 1)) + 1 : (ulong)millionths;
            decimal exact = decimal.Round(new decimal((int)(uint)magnitude, (int)(uint)(magnitude >> 32), 0, millionths < 0, 6), decimals);
            if (type == typeof(double)) return value;
            if (type == typeof(decimal)) return exact;
            if (type == typeof(float))
            {
                float single = (float)value;
                return (decimal)Math.Round((double)single, decimals) == exact ? (object)single : null;
            }
            return null;
        }
    }
}
