// Every setting and state of the controller, once: the library's catalogue (catalogue.json,
// embedded in this assembly), each row bound to its export's declaration when it is loaded.
using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Globalization;
using System.IO;
using System.Reflection;
using Kvx7.Interop;

namespace Kvx7
{
    /// <summary>What a setting is addressed at.</summary>
    public enum TargetKind
    {
        /// <summary>The controller as a whole.</summary>
        None,
        /// <summary>Sensor head A or B.</summary>
        Head,
        /// <summary>Output OUT1 or OUT2.</summary>
        Out,
    }

    /// <summary>How a setting may be used.</summary>
    public enum Access
    {
        /// <summary>A state: read only.</summary>
        Read,
        /// <summary>Written only.</summary>
        Write,
        /// <summary>A setting, read and written.</summary>
        ReadWrite,
        /// <summary>Written only, and it acts on the controller (calibrate, save, copy).</summary>
        Action,
    }

    /// <summary>The type of a setting's value.</summary>
    public enum SettingType
    {
        /// <summary>A whole number, five digits on the wire (uint).</summary>
        Integer,
        /// <summary>A whole number, sign and ten digits on the wire (uint).</summary>
        Count,
        /// <summary>A decimal number (double), of which the controller keeps <see cref="CatalogueEntry.Decimals"/> decimals.</summary>
        Decimal,
        /// <summary>The memory copy's three bytes: from, to, what.</summary>
        MemoryCopy,
    }

    /// <summary>The arguments of a row's export.</summary>
    public enum CallShape
    {
        /// <summary>Selector (head or output), direction, value by pointer.</summary>
        SelectorDirection,
        /// <summary>Selector, always a read.</summary>
        SelectorRead,
        /// <summary>Selector and direction, value by value (written only).</summary>
        SelectorDirectionValue,
        /// <summary>Direction only.</summary>
        Direction,
        /// <summary>Always a write, value by pointer.</summary>
        Action,
        /// <summary>The memory copy's block of three bytes.</summary>
        MemoryCopy,
        /// <summary>The port's event status word (no command is exchanged).</summary>
        PortStatus,
    }

    /// <summary>One head or output a setting is addressed at, or the controller as a whole.</summary>
    public struct Target : IEquatable<Target>
    {
        /// <summary>A target of a kind: selector 0 is head A or OUT1, 1 head B or OUT2.</summary>
        /// <param name="kind">Head, output, or <see cref="TargetKind.None"/> for the whole controller.</param>
        /// <param name="selector">0 or 1; a row refuses any other before anything is sent.</param>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="kind"/> is not a defined <see cref="TargetKind"/>.</exception>
        public Target(TargetKind kind, uint selector)
        {
            if (kind != TargetKind.None && kind != TargetKind.Head && kind != TargetKind.Out)
            {
                throw new ArgumentOutOfRangeException("kind", kind, "not a TargetKind");
            }
            Kind = kind;
            Selector = selector;
        }

        /// <summary>Head, output or the whole controller.</summary>
        public TargetKind Kind { get; private set; }
        /// <summary>dwHeadNo or dwOutNo: 0 head A / OUT1, 1 head B / OUT2.</summary>
        public uint Selector { get; private set; }

        /// <summary>The controller as a whole, for rows without a head or output.</summary>
        public static readonly Target Whole = new Target(TargetKind.None, 0);
        /// <summary>Sensor head A.</summary>
        public static readonly Target HeadA = new Target(TargetKind.Head, 0);
        /// <summary>Sensor head B.</summary>
        public static readonly Target HeadB = new Target(TargetKind.Head, 1);
        /// <summary>Output OUT1.</summary>
        public static readonly Target Out1 = new Target(TargetKind.Out, 0);
        /// <summary>Output OUT2.</summary>
        public static readonly Target Out2 = new Target(TargetKind.Out, 1);

        /// <summary>"head A", "OUT2", "-" for the whole controller.</summary>
        /// <returns>The target as people write it.</returns>
        public override string ToString()
        {
            if (Selector > 1 || Kind == TargetKind.None)
            {
                return "-";
            }
            return Kind == TargetKind.Head ? (Selector == 0 ? "head A" : "head B") : (Selector == 0 ? "OUT1" : "OUT2");
        }

        /// <summary>Same kind and selector.</summary>
        /// <param name="other">The target compared with.</param>
        /// <returns>True when both address the same head or output.</returns>
        public bool Equals(Target other) { return Kind == other.Kind && Selector == other.Selector; }
        /// <summary>Same kind and selector.</summary>
        /// <param name="obj">The object compared with.</param>
        /// <returns>True for a <see cref="Target"/> of the same kind and selector.</returns>
        public override bool Equals(object obj) { return obj is Target && Equals((Target)obj); }
        /// <summary>Of kind and selector.</summary>
        /// <returns>A hash of kind and selector.</returns>
        public override int GetHashCode() { return (int)Kind * 31 + (int)Selector; }
    }

    /// <summary>One of the memory copy's three bytes and its limits.</summary>
    public sealed class MemoryCopyPart
    {
        internal MemoryCopyPart(string name, uint minimum, uint maximum, ReadOnlyDictionary<uint, string> values)
        {
            Name = name;
            Minimum = minimum;
            Maximum = maximum;
            Values = values;
        }

        /// <summary>"from", "to" or "what".</summary>
        public string Name { get; private set; }
        /// <summary>Inclusive lower limit.</summary>
        public uint Minimum { get; private set; }
        /// <summary>Inclusive upper limit.</summary>
        public uint Maximum { get; private set; }
        /// <summary>What each value selects, where the controller documents it; empty otherwise.</summary>
        public ReadOnlyDictionary<uint, string> Values { get; private set; }
    }

    /// <summary>One setting or state: the name every front end uses, its export, what it is addressed at,
    /// how it may be used, its value's type and limits.</summary>
    public sealed class CatalogueEntry
    {
        internal CatalogueEntry() { }

        /// <summary>The name ("out-span").</summary>
        public string Name { get; internal set; }
        /// <summary>The library's export ("KVX7_OutSpan").</summary>
        public string Export { get; internal set; }
        /// <summary>head, output, state, common, system, memory, buffering or link.</summary>
        public string Family { get; internal set; }
        /// <summary>The export's arguments.</summary>
        public CallShape Shape { get; internal set; }
        /// <summary>What it is addressed at.</summary>
        public TargetKind Target { get; internal set; }
        /// <summary>The keys of its heads or outputs ("A", "B" or "1", "2"); empty for the whole controller.</summary>
        public ReadOnlyCollection<string> Targets { get; internal set; }
        /// <summary>Read, written, both, or an action.</summary>
        public Access Access { get; internal set; }
        /// <summary>The value's type.</summary>
        public SettingType Type { get; internal set; }
        /// <summary>Decimals the controller keeps (6 or 3) for a decimal; 0 otherwise.</summary>
        public int Decimals { get; internal set; }
        /// <summary>Inclusive lower limit (not used by the memory copy: see <see cref="Parts"/>).</summary>
        public double Minimum { get; internal set; }
        /// <summary>Inclusive upper limit.</summary>
        public double Maximum { get; internal set; }
        /// <summary>The memory copy's three parts; empty for every other row.</summary>
        public ReadOnlyCollection<MemoryCopyPart> Parts { get; internal set; }
        /// <summary>Whether a backup keeps it.</summary>
        public bool Backup { get; internal set; }
        /// <summary>The request code of a read; null where it cannot be read.</summary>
        public string ReadCode { get; internal set; }
        /// <summary>The request code of a write; null where it cannot be written.</summary>
        public string WriteCode { get; internal set; }

        /// <summary>What each value selects ("0": "1 sample"), where the controller documents it; empty otherwise.</summary>
        public ReadOnlyDictionary<uint, string> Values { get; internal set; }

        /// <summary>What a value selects; null where the catalogue does not say.</summary>
        /// <param name="value">A value of the row.</param>
        /// <returns>"1 sample" for value 0 of out-average-times; null where the catalogue says nothing.</returns>
        public string MeaningOf(uint value)
        {
            string meaning;
            return Values.TryGetValue(value, out meaning) ? meaning : null;
        }

        /// <summary>A state or a setting that can be read back.</summary>
        public bool Readable { get { return Access == Access.Read || Access == Access.ReadWrite; } }
        /// <summary>Anything but a state.</summary>
        public bool Writable { get { return Access != Access.Read; } }

        /// <summary>The limits as people write them: "0 to 16", "0.1 to 9.999999"; for the memory copy
        /// "0 to 15, 0 to 15, 0 to 2".</summary>
        public string RangeText
        {
            get
            {
                if (Type == SettingType.MemoryCopy)
                {
                    var parts = new List<string>();
                    foreach (MemoryCopyPart part in Parts)
                    {
                        parts.Add(part.Minimum + " to " + part.Maximum);
                    }
                    return string.Join(", ", parts);
                }
                return LimitText(Minimum) + " to " + LimitText(Maximum);
            }
        }

        // Whole numbers as they are; decimals with at least one decimal, trailing zeros dropped.
        string LimitText(double limit)
        {
            if (Type != SettingType.Decimal)
            {
                return ((ulong)limit).ToString(CultureInfo.InvariantCulture);
            }
            string text = Decimal6.Format(Decimal6.ToMillionths(limit));
            while (text.EndsWith("0", StringComparison.Ordinal) && text[text.Length - 2] != '.')
            {
                text = text.Substring(0, text.Length - 1);
            }
            return text;
        }

        /// <summary>The row's name.</summary>
        /// <returns><see cref="Name"/>.</returns>
        public override string ToString() { return Name; }

        // The export bound as a delegate of the row's shape (see ExportCalls).
        internal Delegate Call { get; set; }
    }

    /// <summary>The catalogue of every setting and state, in the order of listings and backups.</summary>
    public static class Catalogue
    {
        static readonly Lazy<Loaded> Rows = new Lazy<Loaded>(Load);

        sealed class Loaded
        {
            public ReadOnlyCollection<CatalogueEntry> Entries;
            public Dictionary<string, CatalogueEntry> ByName;
        }

        /// <summary>Every row.</summary>
        public static ReadOnlyCollection<CatalogueEntry> Entries { get { return Rows.Value.Entries; } }

        /// <summary>The row of a name ("out-span") or an export ("KVX7_OutSpan"); null when there is none.</summary>
        /// <param name="nameOrExport">"out-span" or "KVX7_OutSpan".</param>
        /// <returns>The row, or null when no row has that name.</returns>
        /// <exception cref="System.ArgumentNullException"><paramref name="nameOrExport"/> is null.</exception>
        public static CatalogueEntry Find(string nameOrExport)
        {
            if (nameOrExport == null)
            {
                throw new ArgumentNullException("nameOrExport");
            }
            CatalogueEntry entry;
            return Rows.Value.ByName.TryGetValue(nameOrExport, out entry) ? entry : null;
        }

        /// <summary>The catalogue's text as embedded (the library's docs/catalogue.json).</summary>
        /// <returns>The JSON text.</returns>
        /// <exception cref="System.InvalidOperationException">The assembly was built without the catalogue.</exception>
        public static string Text()
        {
            using (Stream stream = typeof(Catalogue).GetTypeInfo().Assembly.GetManifestResourceStream("Kvx7.catalogue.json"))
            {
                if (stream == null)
                {
                    throw new InvalidOperationException("the catalogue (Kvx7.catalogue.json) is not embedded in this assembly");
                }
                using (var reader = new StreamReader(stream))
                {
                    return reader.ReadToEnd();
                }
            }
        }

        static Loaded Load()
        {
            var entries = Parse(Text());
            var byName = new Dictionary<string, CatalogueEntry>(StringComparer.Ordinal);
            foreach (CatalogueEntry entry in entries)
            {
                byName[entry.Name] = entry;
                byName[entry.Export] = entry;
            }
            return new Loaded { Entries = entries, ByName = byName };
        }

        // The rows of a catalogue text, each bound to its export.
        internal static ReadOnlyCollection<CatalogueEntry> Parse(string text)
        {
            var root = Json.Parse(text) as Dictionary<string, object>;
            if (root == null || !"kvx7-catalogue".Equals(Field(root, "format")))
            {
                throw new InvalidDataException("the embedded catalogue is not a kvx7-catalogue");
            }
            var entries = new List<CatalogueEntry>();
            foreach (object item in (List<object>)Field(root, "entries"))
            {
                entries.Add(Row((Dictionary<string, object>)item));
            }
            return entries.AsReadOnly();
        }

        // One row; keys this binding does not know are left alone, so that newer catalogues load.
        static CatalogueEntry Row(Dictionary<string, object> row)
        {
            var entry = new CatalogueEntry
            {
                Name = (string)Field(row, "name"),
                Export = (string)Field(row, "export"),
                Family = (string)Field(row, "family"),
                Shape = Word<CallShape>(row, "shape"),
                Target = Word<TargetKind>(row, "target"),
                Access = Word<Access>(row, "access"),
                Type = Word<SettingType>(row, "type"),
                Backup = (bool)Field(row, "backup"),
                ReadCode = Optional(row, "read-code") as string,
                WriteCode = Optional(row, "write-code") as string,
            };
            var targets = new List<string>();
            foreach (object key in (List<object>)Field(row, "targets"))
            {
                targets.Add((string)key);
            }
            entry.Targets = targets.AsReadOnly();
            var parts = new List<MemoryCopyPart>();
            if (entry.Type == SettingType.MemoryCopy)
            {
                foreach (object item in (List<object>)Field(row, "parts"))
                {
                    var part = (Dictionary<string, object>)item;
                    parts.Add(new MemoryCopyPart((string)Field(part, "name"), (uint)(double)Field(part, "min"), (uint)(double)Field(part, "max"),
                                                 Meanings(part)));
                }
            }
            else
            {
                entry.Minimum = (double)Field(row, "min");
                entry.Maximum = (double)Field(row, "max");
            }
            entry.Parts = parts.AsReadOnly();
            entry.Values = Meanings(row);
            if (entry.Type == SettingType.Decimal)
            {
                entry.Decimals = (int)(double)Field(row, "decimals");
            }
            entry.Call = ExportCalls.Bind(entry);
            return entry;
        }

        // "values": {"0": "1 sample", ...}; keys that are not whole numbers are skipped.
        static ReadOnlyDictionary<uint, string> Meanings(Dictionary<string, object> row)
        {
            var meanings = new Dictionary<uint, string>();
            var values = Optional(row, "values") as Dictionary<string, object>;
            if (values != null)
            {
                foreach (KeyValuePair<string, object> pair in values)
                {
                    uint value;
                    if (uint.TryParse(pair.Key, NumberStyles.None, CultureInfo.InvariantCulture, out value) && pair.Value is string)
                    {
                        meanings[value] = (string)pair.Value;
                    }
                }
            }
            return new ReadOnlyDictionary<uint, string>(meanings);
        }

        static object Field(Dictionary<string, object> row, string key)
        {
            object value;
            if (!row.TryGetValue(key, out value) || value == null)
            {
                throw new InvalidDataException("catalogue row " + (Optional(row, "name") ?? "?") + " has no '" + key + "'");
            }
            return value;
        }

        static object Optional(Dictionary<string, object> row, string key)
        {
            object value;
            return row.TryGetValue(key, out value) ? value : null;
        }

        // "read-write" as Access.ReadWrite, "selector-direction" as CallShape.SelectorDirection.
        static T Word<T>(Dictionary<string, object> row, string key) where T : struct
        {
            string word = (string)Field(row, key);
            string name = string.Concat(Array.ConvertAll(word.Split('-'), part => part.Length == 0 ? "" : char.ToUpperInvariant(part[0]) + part.Substring(1)));
            T value;
            if (!Enum.TryParse(name, false, out value))
            {
                throw new InvalidDataException("catalogue row " + Field(row, "name") + ": unknown " + key + " '" + word + "'");
            }
            return value;
        }
    }

    // The export of every row, bound as a delegate of the row's shape. A row whose export is not
    // declared, or not with its shape's arguments, fails the catalogue's loading.
    internal static class ExportCalls
    {
        internal delegate uint SelectorReadWriteUInt(IntPtr ftHandle, uint selector, uint dwRW, ref uint lpData, byte bBcc);
        internal delegate uint SelectorReadWriteDouble(IntPtr ftHandle, uint selector, uint dwRW, ref double lpData, byte bBcc);
        internal delegate uint SelectorReadUInt(IntPtr ftHandle, uint selector, ref uint lpData, byte bBcc);
        internal delegate uint SelectorReadDouble(IntPtr ftHandle, uint selector, ref double lpData, byte bBcc);
        internal delegate uint SelectorWriteValue(IntPtr ftHandle, uint selector, uint dwRW, uint dwValue, byte bBcc);
        internal delegate uint DirectionReadWrite(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        internal delegate uint ActionWrite(IntPtr ftHandle, ref uint lpData, byte bBcc);
        internal delegate uint MemoryCopyWrite(IntPtr ftHandle, byte[] lpData, byte bBcc);
        internal delegate uint PortStatusRead(IntPtr ftHandle, out uint lpStatus);

        static Type DelegateType(CatalogueEntry entry)
        {
            bool decimalValue = entry.Type == SettingType.Decimal;
            switch (entry.Shape)
            {
                case CallShape.SelectorDirection: return decimalValue ? typeof(SelectorReadWriteDouble) : typeof(SelectorReadWriteUInt);
                case CallShape.SelectorRead: return decimalValue ? typeof(SelectorReadDouble) : typeof(SelectorReadUInt);
                case CallShape.SelectorDirectionValue: return typeof(SelectorWriteValue);
                case CallShape.Direction: return typeof(DirectionReadWrite);
                case CallShape.Action: return typeof(ActionWrite);
                case CallShape.MemoryCopy: return typeof(MemoryCopyWrite);
                default: return typeof(PortStatusRead);
            }
        }

        internal static Delegate Bind(CatalogueEntry entry)
        {
            MethodInfo method = typeof(NativeMethods).GetTypeInfo().GetDeclaredMethod(entry.Export);
            if (method == null)
            {
                throw new InvalidDataException("catalogue row " + entry.Name + ": " + entry.Export + " is not declared");
            }
            try
            {
                return method.CreateDelegate(DelegateType(entry));
            }
            catch (ArgumentException)
            {
                throw new InvalidDataException("catalogue row " + entry.Name + ": " + entry.Export + " does not take the arguments of shape " + entry.Shape);
            }
        }
    }

    // Decimals as the controller counts them: whole millionths, and its fixed-width texts.
    internal static class Decimal6
    {
        internal static long ToMillionths(double value)
        {
            return (long)Math.Round(value * 1e6, MidpointRounding.AwayFromZero);
        }

        // "-12.345678", "0.000000".
        internal static string Format(long millionths)
        {
            ulong magnitude = millionths < 0 ? (ulong)(-(millionths + 1)) + 1 : (ulong)millionths;
            return (millionths < 0 ? "-" : "") + (magnitude / 1000000).ToString(CultureInfo.InvariantCulture) + "." +
                   (magnitude % 1000000).ToString("D6", CultureInfo.InvariantCulture);
        }

        // The fixed-width text (sign, integerDigits digits, '.', six digits) as millionths; null when it is not one.
        internal static long? Parse(byte[] text, int offset, int integerDigits)
        {
            int length = integerDigits + 8;
            if (offset + length > text.Length || (text[offset] != '+' && text[offset] != '-') || text[offset + integerDigits + 1] != '.')
            {
                return null;
            }
            long millionths = 0;
            for (int i = 1; i < length; ++i)
            {
                if (i == integerDigits + 1)
                {
                    continue;
                }
                byte c = text[offset + i];
                if (c < '0' || c > '9')
                {
                    return null;
                }
                millionths = millionths * 10 + (c - '0');
            }
            return text[offset] == '-' ? -millionths : millionths;
        }

        // The 11-character text of the limit data ("+012.345678"); null outside -999.999999 to 999.999999.
        internal static byte[] FormatText(double value)
        {
            if (double.IsNaN(value) || double.IsInfinity(value) || Math.Abs(value) > 1e4)
            {
                return null;
            }
            long millionths = ToMillionths(value);
            long magnitude = Math.Abs(millionths);
            if (magnitude > 999999999L)
            {
                return null;
            }
            var text = new byte[11];
            text[0] = (byte)(millionths < 0 ? '-' : '+');
            text[4] = (byte)'.';
            for (int i = 10; i >= 1; --i)
            {
                if (i == 4)
                {
                    continue;
                }
                text[i] = (byte)('0' + magnitude % 10);
                magnitude /= 10;
            }
            return text;
        }
    }

    // Just enough JSON for the catalogue: objects as dictionaries, arrays as lists, numbers as
    // double, strings, true, false and null.
    internal sealed class Json
    {
        readonly string text;
        int at;

        Json(string text) { this.text = text; }

        internal static object Parse(string text)
        {
            var parser = new Json(text);
            object value = parser.Value();
            parser.Space();
            if (parser.at != text.Length)
            {
                throw parser.Fail("text after the value");
            }
            return value;
        }

        InvalidDataException Fail(string what)
        {
            return new InvalidDataException("catalogue JSON at character " + at + ": " + what);
        }

        void Space()
        {
            while (at < text.Length && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            {
                ++at;
            }
        }

        bool Take(string word)
        {
            if (string.CompareOrdinal(text, at, word, 0, word.Length) == 0)
            {
                at += word.Length;
                return true;
            }
            return false;
        }

        object Value()
        {
            Space();
            if (at >= text.Length)
            {
                throw Fail("unexpected end");
            }
            char c = text[at];
            if (c == '{')
            {
                ++at;
                var map = new Dictionary<string, object>(StringComparer.Ordinal);
                Space();
                if (Take("}"))
                {
                    return map;
                }
                do
                {
                    Space();
                    string key = String();
                    Space();
                    if (!Take(":"))
                    {
                        throw Fail("':' expected");
                    }
                    map[key] = Value();
                    Space();
                } while (Take(","));
                if (!Take("}"))
                {
                    throw Fail("'}' expected");
                }
                return map;
            }
            if (c == '[')
            {
                ++at;
                var list = new List<object>();
                Space();
                if (Take("]"))
                {
                    return list;
                }
                do
                {
                    list.Add(Value());
                    Space();
                } while (Take(","));
                if (!Take("]"))
                {
                    throw Fail("']' expected");
                }
                return list;
            }
            if (c == '"')
            {
                return String();
            }
            if (Take("true"))
            {
                return true;
            }
            if (Take("false"))
            {
                return false;
            }
            if (Take("null"))
            {
                return null;
            }
            int start = at;
            while (at < text.Length && "+-0123456789.eE".IndexOf(text[at]) >= 0)
            {
                ++at;
            }
            double number;
            if (at == start || !double.TryParse(text.Substring(start, at - start), NumberStyles.Float, CultureInfo.InvariantCulture, out number))
            {
                throw Fail("a value expected");
            }
            return number;
        }

        string String()
        {
            if (!Take("\""))
            {
                throw Fail("'\"' expected");
            }
            var result = new System.Text.StringBuilder();
            while (at < text.Length && text[at] != '"')
            {
                char c = text[at++];
                if (c != '\\')
                {
                    result.Append(c);
                    continue;
                }
                if (at >= text.Length)
                {
                    break;
                }
                char escaped = text[at++];
                switch (escaped)
                {
                    case 'n': result.Append('\n'); break;
                    case 't': result.Append('\t'); break;
                    case 'r': result.Append('\r'); break;
                    case 'b': result.Append('\b'); break;
                    case 'f': result.Append('\f'); break;
                    case 'u':
                        if (at + 4 > text.Length)
                        {
                            throw Fail("short \\u escape");
                        }
                        result.Append((char)int.Parse(text.Substring(at, 4), NumberStyles.HexNumber, CultureInfo.InvariantCulture));
                        at += 4;
                        break;
                    default: result.Append(escaped); break;
                }
            }
            if (!Take("\""))
            {
                throw Fail("unterminated string");
            }
            return result.ToString();
        }
    }
}
