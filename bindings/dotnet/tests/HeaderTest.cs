// The P/Invoke declarations against the public header: every export, its arguments and the
// records, read from include/KVX7_DLL64.h and compared with what reflection finds in the binding.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using System.Text.RegularExpressions;
using Kvx7.Interop;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class HeaderTest
    {
        sealed class CFunction
        {
            public string Name;
            public List<KeyValuePair<string, string>> Parameters;  // type, name
        }

        string header;
        string declarations;  // the header before the function-pointer types

        [TestFixtureSetUp]
        public void ReadHeader()
        {
            string text = File.ReadAllText(Path.Combine(Environment.GetEnvironmentVariable("KVX7_SOURCE_DIR") ?? "", "include", "KVX7_DLL64.h"));
            header = Regex.Replace(text, @"/\*.*?\*/", " ", RegexOptions.Singleline);
            int pointers = header.IndexOf("typedef KVX7_DWORD (*PFN_", StringComparison.Ordinal);
            Assert.That(pointers, Is.GreaterThan(0), "the header declares PFN_ types");
            declarations = header.Substring(0, pointers);
        }

        static string NormaliseType(string type)
        {
            return Regex.Replace(type.Trim(), @"\s*\*", " *").Trim();
        }

        static List<KeyValuePair<string, string>> Parameters(string list)
        {
            var parameters = new List<KeyValuePair<string, string>>();
            foreach (string part in list.Split(','))
            {
                Match m = Regex.Match(part.Trim(), @"^(.*?)(\w+)$", RegexOptions.Singleline);
                Assert.IsTrue(m.Success, "parameter '" + part + "'");
                parameters.Add(new KeyValuePair<string, string>(NormaliseType(m.Groups[1].Value), m.Groups[2].Value));
            }
            return parameters;
        }

        List<CFunction> Exports()
        {
            return Regex.Matches(declarations, @"KVX7_API\s+KVX7_DWORD\s+(\w+)\s*\(([^)]*)\)\s*;").Cast<Match>()
                .Select(m => new CFunction { Name = m.Groups[1].Value, Parameters = Parameters(m.Groups[2].Value) }).ToList();
        }

        List<CFunction> PointerTypes()
        {
            return Regex.Matches(header, @"typedef\s+KVX7_DWORD\s*\(\s*\*\s*PFN_(\w+)\s*\)\s*\(([^)]*)\)\s*;").Cast<Match>()
                .Select(m => new CFunction { Name = m.Groups[1].Value, Parameters = Parameters(m.Groups[2].Value) }).ToList();
        }

        static Dictionary<string, MethodInfo> Declared()
        {
            return typeof(NativeMethods).GetMethods(BindingFlags.Public | BindingFlags.Static)
                .Where(m => (m.Attributes & MethodAttributes.PinvokeImpl) != 0).ToDictionary(m => m.Name);
        }

        static readonly Dictionary<string, Type> Records = new Dictionary<string, Type>
        {
            { "BufferDataBlock", typeof(BufferDataBlock) },
            { "BufferLimitBlock", typeof(BufferLimitBlock) },
            { "MaintenanceDevice", typeof(MaintenanceDevice) },
            { "MaintenanceRequest", typeof(MaintenanceRequest) },
        };

        // Why a managed parameter does not carry a C parameter of the header's type; null when it does.
        static string Mismatch(string cType, ParameterInfo parameter)
        {
            Type t = parameter.ParameterType;
            switch (cType)
            {
                case "KVX7_DWORD": return t == typeof(uint) ? null : "uint";
                case "KVX7_DWORD *": return t == typeof(uint).MakeByRefType() ? null : "ref or out uint";
                case "double *": return t == typeof(double).MakeByRefType() ? null : "ref double";
                case "int32_t *": return t == typeof(int).MakeByRefType() ? null : "ref or out int";
                case "FT_HANDLE": return t == typeof(IntPtr) ? null : "IntPtr";
                case "FT_HANDLE *": return t == typeof(IntPtr).MakeByRefType() ? null : "ref or out IntPtr";
                case "void *": return t == typeof(IntPtr) ? null : "IntPtr";
                case "unsigned char": return t == typeof(byte) ? null : "byte";
                case "unsigned char *": return t == typeof(byte[]) ? null : "byte[]";
                case "char *":
                    // The export writes the buffer: the marshaller must copy it back.
                    if (t == typeof(byte[]) || t == typeof(StringBuilder))
                    {
                        return parameter.IsOut ? null : "[Out] on the buffer";
                    }
                    return "[Out] byte[] or StringBuilder";
                case "const char *":
                {
                    if (t != typeof(string))
                    {
                        return "string";
                    }
                    var marshal = (MarshalAsAttribute)parameter.GetCustomAttributes(typeof(MarshalAsAttribute), false).FirstOrDefault();
                    return marshal == null || marshal.Value == UnmanagedType.LPStr ? null : "a string marshalled as LPStr";
                }
            }
            if (cType.EndsWith(" *", StringComparison.Ordinal) && Records.ContainsKey(cType.Substring(0, cType.Length - 2)))
            {
                Type record = Records[cType.Substring(0, cType.Length - 2)];
                return t == record.MakeByRefType() ? null : "ref " + record.Name;
            }
            return "a type the test knows (C type " + cType + ")";
        }

        void CompareWithDeclarations(List<CFunction> functions, string source)
        {
            Dictionary<string, MethodInfo> declared = Declared();
            var problems = new List<string>();
            foreach (CFunction function in functions)
            {
                MethodInfo method;
                if (!declared.TryGetValue(function.Name, out method))
                {
                    problems.Add(function.Name + " (" + source + "): not declared");
                    continue;
                }
                if (method.ReturnType != typeof(uint))
                {
                    problems.Add(function.Name + ": returns " + method.ReturnType.Name + ", not uint");
                }
                ParameterInfo[] parameters = method.GetParameters();
                if (parameters.Length != function.Parameters.Count)
                {
                    problems.Add(function.Name + ": " + parameters.Length + " parameters, the header has " + function.Parameters.Count);
                    continue;
                }
                for (int i = 0; i < parameters.Length; ++i)
                {
                    string cType = function.Parameters[i].Key;
                    string cName = function.Parameters[i].Value;
                    string wrong = Mismatch(cType, parameters[i]);
                    if (wrong != null)
                    {
                        problems.Add(function.Name + " " + cName + " (" + cType + "): declared " + parameters[i].ParameterType + ", needs " + wrong);
                    }
                    if (parameters[i].Name != cName)
                    {
                        problems.Add(function.Name + ": parameter " + i + " is named " + parameters[i].Name + ", the header's " + cName);
                    }
                }
            }
            Assert.IsEmpty(problems, string.Join("\n", problems));
        }

        [Test]
        public void EveryExportIsDeclaredWithTheHeadersArguments()
        {
            List<CFunction> exports = Exports();
            string expected = File.ReadAllText(Path.Combine(Environment.GetEnvironmentVariable("KVX7_SOURCE_DIR") ?? "", "tests", "expected_exports.txt"));
            int names = expected.Split('\n').Count(line => line.StartsWith("KVX7_"));
            Assert.Greater(names, 100, "the expected export list is read");
            Assert.AreEqual(names, exports.Count, "exports in the header, against tests/expected_exports.txt");
            CompareWithDeclarations(exports, "export");
        }

        [Test]
        public void EveryFunctionPointerTypeMatchesTheDeclarations()
        {
            List<CFunction> pointers = PointerTypes();
            CollectionAssert.AreEquivalent(Exports().Select(f => f.Name), pointers.Select(f => f.Name), "one PFN_ type per export");
            CompareWithDeclarations(pointers, "PFN_ type");
        }

        [Test]
        public void NothingIsDeclaredThatTheHeaderDoesNotExport()
        {
            var exported = new HashSet<string>(Exports().Select(f => f.Name));
            CollectionAssert.IsEmpty(Declared().Keys.Where(name => !exported.Contains(name)).ToList());
        }

        [Test]
        public void EveryDeclarationLoadsTheLibraryByItsPlatformNeutralName()
        {
            foreach (MethodInfo method in Declared().Values)
            {
                var import = (DllImportAttribute)method.GetCustomAttributes(typeof(DllImportAttribute), false).Single();
                Assert.AreEqual("KVX7_DLL64", import.Value, method.Name);
                Assert.AreEqual(method.Name, import.EntryPoint ?? method.Name, method.Name);
                Assert.AreEqual(CallingConvention.Cdecl, import.CallingConvention, method.Name);
            }
        }

        [Test]
        public void RecordsHaveTheHeadersFieldsLayoutAndPacking()
        {
            // Which records sit inside #pragma pack(push, 1) ... #pragma pack(pop).
            var packed = new List<KeyValuePair<int, int>>();
            foreach (Match m in Regex.Matches(header, @"#pragma\s+pack\s*\(\s*push\s*,\s*1\s*\)(.*?)#pragma\s+pack\s*\(\s*pop\s*\)", RegexOptions.Singleline))
            {
                packed.Add(new KeyValuePair<int, int>(m.Index, m.Index + m.Length));
            }
            MatchCollection records = Regex.Matches(header, @"typedef\s+struct\s+(\w+)\s*\{([^}]*)\}\s*(\w+)\s*;");
            CollectionAssert.AreEquivalent(Records.Keys, records.Cast<Match>().Select(m => m.Groups[1].Value));
            foreach (Match record in records)
            {
                string name = record.Groups[1].Value;
                Type managed = Records[name];
                bool isPacked = packed.Any(range => record.Index > range.Key && record.Index < range.Value);
                FieldInfo[] fields = managed.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic).OrderBy(f => f.MetadataToken).ToArray();
                string[] lines = record.Groups[2].Value.Split(';').Select(l => l.Trim()).Where(l => l.Length > 0).ToArray();
                Assert.AreEqual(lines.Length, fields.Length, name + ": fields");

                // Offsets as a C compiler lays the header's fields out: each at its own alignment,
                // unless packed, and the whole rounded up to the largest alignment.
                int offset = 0, largest = 1;
                for (int i = 0; i < lines.Length; ++i)
                {
                    Match field = Regex.Match(lines[i], @"^(.*?)(\w+)$");
                    string cType = NormaliseType(field.Groups[1].Value);
                    string cName = field.Groups[2].Value;
                    Type expected = cType == "KVX7_DWORD" ? typeof(uint) : typeof(IntPtr);
                    Assert.That(cType == "KVX7_DWORD" || cType == "FT_HANDLE" || cType.EndsWith(" *", StringComparison.Ordinal), name + "." + cName + ": " + cType);
                    Assert.AreEqual(cName, fields[i].Name, name + ": field " + i);
                    Assert.AreEqual(expected, fields[i].FieldType, name + "." + cName);
                    int size = expected == typeof(uint) ? 4 : IntPtr.Size;
                    int alignment = isPacked ? 1 : size;
                    offset = (offset + alignment - 1) / alignment * alignment;
                    Assert.AreEqual(offset, Marshal.OffsetOf(managed, cName).ToInt32(), name + "." + cName + " offset");
                    offset += size;
                    largest = Math.Max(largest, alignment);
                }
                Assert.AreEqual((offset + largest - 1) / largest * largest, Marshal.SizeOf(managed), name + " size");
                Assert.AreEqual(isPacked ? 1 : 0, managed.StructLayoutAttribute.Pack == 8 ? 0 : managed.StructLayoutAttribute.Pack, name + " packing");
            }
            Assert.AreEqual(12, Marshal.OffsetOf(typeof(BufferDataBlock), "lpBuffer").ToInt32(), "the header: lpBuffer at offset 12");
        }

        [Test]
        public void ConstantsHaveTheHeadersValues()
        {
            MatchCollection defines = Regex.Matches(header, @"#define\s+((?:KVX7|MAINT)_\w+)\s+(0x[0-9A-Fa-f]+|\d+)u\b");
            Assert.That(defines.Count, Is.GreaterThanOrEqualTo(12));
            foreach (Match define in defines)
            {
                FieldInfo field = typeof(NativeMethods).GetField(define.Groups[1].Value);
                Assert.IsNotNull(field, define.Groups[1].Value + " is not declared");
                string digits = define.Groups[2].Value;
                uint value = digits.StartsWith("0x", StringComparison.Ordinal) ? Convert.ToUInt32(digits.Substring(2), 16) : uint.Parse(digits);
                Assert.AreEqual(value, (uint)field.GetValue(null), define.Groups[1].Value);
            }
        }
    }
}
