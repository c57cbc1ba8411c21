// The XML documentation the compiler wrote beside Kvx7.dll (Kvx7.xml), held against the public
// members reflection finds: what an IDE shows a caller for every member it can call.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Xml.Linq;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class DocumentationTest
    {
        static Dictionary<string, XElement> docs;

        [TestFixtureSetUp]
        public void Load()
        {
            string path = Path.ChangeExtension(typeof(Controller).Assembly.Location, ".xml");
            Assert.IsTrue(File.Exists(path), path + " is written by the build");
            docs = XDocument.Load(path).Descendants("member").ToDictionary(m => (string)m.Attribute("name"));
        }

        // The compiler's name of a type inside a member's id: generic arguments in braces, ref as @.
        internal static string TypeId(Type type)
        {
            if (type.IsByRef)
            {
                return TypeId(type.GetElementType()) + "@";
            }
            if (type.IsArray)
            {
                return TypeId(type.GetElementType()) + "[]";
            }
            if (type.IsGenericParameter)
            {
                return (type.DeclaringMethod != null ? "``" : "`") + type.GenericParameterPosition;
            }
            if (type.IsGenericType)
            {
                string name = type.GetGenericTypeDefinition().FullName;
                return name.Substring(0, name.IndexOf('`')).Replace('+', '.') + "{" + string.Join(",", type.GetGenericArguments().Select(TypeId)) + "}";
            }
            return type.FullName.Replace('+', '.');
        }

        internal static string MemberId(MemberInfo member)
        {
            string owner = member.DeclaringType.FullName.Replace('+', '.');
            var method = member as MethodBase;
            if (method != null)
            {
                string name = method.IsConstructor ? "#ctor" : method.Name;
                if (method.IsGenericMethodDefinition)
                {
                    name += "``" + method.GetGenericArguments().Length;
                }
                ParameterInfo[] parameters = method.GetParameters();
                string list = parameters.Length == 0 ? "" : "(" + string.Join(",", parameters.Select(p => TypeId(p.ParameterType))) + ")";
                return "M:" + owner + "." + name + list;
            }
            if (member is PropertyInfo)
            {
                return "P:" + owner + "." + member.Name;
            }
            if (member is FieldInfo)
            {
                return "F:" + owner + "." + member.Name;
            }
            return "E:" + owner + "." + member.Name;
        }

        static IEnumerable<Type> PublicTypes()
        {
            return typeof(Controller).Assembly.GetExportedTypes().OrderBy(t => t.FullName);
        }

        // Every member a caller sees: declared here (not inherited), accessors under their property.
        static IEnumerable<MemberInfo> PublicMembers(Type type)
        {
            const BindingFlags flags = BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static | BindingFlags.DeclaredOnly;
            foreach (MemberInfo member in type.GetMembers(flags).OrderBy(m => m.Name))
            {
                var method = member as MethodBase;
                if (method != null && method.IsSpecialName && !method.IsConstructor)
                {
                    continue;  // get_, set_, add_, remove_
                }
                if (member is Type || (type.IsEnum && member.Name == "value__"))
                {
                    continue;
                }
                if (type.IsValueType && member is ConstructorInfo && ((ConstructorInfo)member).GetParameters().Length == 0)
                {
                    continue;
                }
                yield return member;
            }
        }

        static bool Text(XElement element)
        {
            return element != null && element.Value.Trim().Length > 0;
        }

        // Members that can throw, which must say what: whatever touches the controller or the library,
        // and anything given a reference (null) or an enum (an undefined value).
        static bool MustNameExceptions(MemberInfo member)
        {
            Type owner = member.DeclaringType;
            if (typeof(Exception).IsAssignableFrom(owner))
            {
                return false;  // an exception's constructor takes whatever it is given
            }
            var method = member as MethodBase;
            var info = member as MethodInfo;
            if (info != null && info.IsVirtual && info.GetBaseDefinition().DeclaringType != owner)
            {
                return false;  // Equals, ToString, GetHashCode and Dispose's own documentation
            }
            if (owner == typeof(Interop.NativeMethods) && method != null)
            {
                return true;
            }
            if (owner == typeof(Controller) && member.Name != "IsOpen" && member.Name != "Dispose" && (method != null || member is PropertyInfo))
            {
                return true;
            }
            return method != null && method.GetParameters().Any(p => !p.ParameterType.IsValueType && !p.IsOut || p.ParameterType.IsEnum);
        }

        [Test]
        public void EveryPublicMemberIsDocumented()
        {
            var missing = new List<string>();
            foreach (Type type in PublicTypes())
            {
                XElement typeDoc;
                if (!docs.TryGetValue("T:" + TypeId(type), out typeDoc) || !Text(typeDoc.Element("summary")))
                {
                    missing.Add("T:" + TypeId(type) + ": no <summary>");
                }
                foreach (MemberInfo member in PublicMembers(type))
                {
                    string id = MemberId(member);
                    XElement doc;
                    if (!docs.TryGetValue(id, out doc))
                    {
                        missing.Add(id + ": not documented");
                        continue;
                    }
                    if (!Text(doc.Element("summary")))
                    {
                        missing.Add(id + ": no <summary>");
                    }
                    var method = member as MethodBase;
                    if (method != null)
                    {
                        var documented = doc.Elements("param").Where(Text).Select(p => (string)p.Attribute("name")).ToList();
                        var declared = method.GetParameters().Select(p => p.Name).ToList();
                        foreach (string name in declared.Except(documented))
                        {
                            missing.Add(id + ": no <param name=\"" + name + "\">");
                        }
                        foreach (string name in documented.Except(declared))
                        {
                            missing.Add(id + ": <param name=\"" + name + "\"> names no parameter");
                        }
                        if (method.IsGenericMethodDefinition)
                        {
                            foreach (Type parameter in method.GetGenericArguments())
                            {
                                if (!doc.Elements("typeparam").Any(t => (string)t.Attribute("name") == parameter.Name && Text(t)))
                                {
                                    missing.Add(id + ": no <typeparam name=\"" + parameter.Name + "\">");
                                }
                            }
                        }
                        var info = method as MethodInfo;
                        if (info != null && info.ReturnType != typeof(void) && !Text(doc.Element("returns")))
                        {
                            missing.Add(id + ": no <returns>");
                        }
                    }
                    if (MustNameExceptions(member) && !doc.Elements("exception").Any(Text))
                    {
                        missing.Add(id + ": no <exception>");
                    }
                }
            }
            Assert.IsEmpty(missing, missing.Count + " gaps:\n" + string.Join("\n", missing));
        }

        [Test]
        public void EveryDocumentedExceptionIsAnExceptionType()
        {
            var wrong = new List<string>();
            foreach (XElement exception in docs.Values.SelectMany(d => d.Elements("exception")))
            {
                string cref = (string)exception.Attribute("cref") ?? "";
                string name = cref.StartsWith("T:", StringComparison.Ordinal) ? cref.Substring(2) : "";
                Type type = typeof(Controller).Assembly.GetType(name) ?? Type.GetType(name);
                if (type == null || !typeof(Exception).IsAssignableFrom(type))
                {
                    wrong.Add(exception.Parent.Attribute("name").Value + ": <exception cref=\"" + cref + "\">");
                }
            }
            Assert.IsEmpty(wrong, string.Join("\n", wrong));
        }

        // The checker itself: ids as the compiler writes them, so that a gap is not a misnamed id.
        [TestCase("Get", "M:Kvx7.Controller.Get``1(System.String,Kvx7.Target)")]
        [TestCase("WaitUntilStopped", "M:Kvx7.Controller.WaitUntilStopped(System.TimeSpan,System.TimeSpan,System.Func{Kvx7.BufferStatus,System.Boolean})")]
        [TestCase("KVX7_OutSpan", "M:Kvx7.Interop.NativeMethods.KVX7_OutSpan(System.IntPtr,System.UInt32,System.UInt32,System.Double@,System.Byte)")]
        public void MemberIdsAreTheCompilers(string name, string id)
        {
            var ids = typeof(Controller).GetMethods().Concat(typeof(Interop.NativeMethods).GetMethods()).Where(m => m.Name == name).Select(MemberId).ToList();
            CollectionAssert.Contains(ids, id);
            Assert.IsTrue(docs.ContainsKey(id), id + " is in Kvx7.xml");
        }
    }
}
