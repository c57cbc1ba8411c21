// The assembly's identity; its version is the library's.
using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("Kvx7")]
[assembly: AssemblyDescription(".NET binding of the KVX7 laser sensor controller library (KVX7_DLL64)")]
[assembly: AssemblyVersion("2.30.2.2")]
[assembly: AssemblyFileVersion("2.30.2.2")]
// The tests parse catalogue texts of their own through the catalogue's internal parser.
[assembly: InternalsVisibleTo("Kvx7.Tests")]
