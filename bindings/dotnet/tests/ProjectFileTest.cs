// The project file that dotnet users build and the package description carry the project's
// one version and the package id.
using System;
using System.IO;
using System.Linq;
using System.Xml.Linq;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class ProjectFileTest
    {
        static string Binding(string file)
        {
            string source = Environment.GetEnvironmentVariable("KVX7_SOURCE_DIR");
            Assert.IsFalse(string.IsNullOrEmpty(source), "the test command sets KVX7_SOURCE_DIR");
            return Path.Combine(source, "bindings", "dotnet", file);
        }

        [Test]
        public void TheCsprojCarriesTheVersionAndThePackageId()
        {
            XElement group = XDocument.Load(Binding("Kvx7.csproj")).Root.Elements("PropertyGroup").First();
            Assert.AreEqual(Environment.GetEnvironmentVariable("KVX7_VERSION"), (string)group.Element("Version"));
            Assert.AreEqual("Kvx7", (string)group.Element("PackageId"));
            Assert.AreEqual("Kvx7", (string)group.Element("AssemblyName"));
            Assert.AreEqual("netstandard2.0", (string)group.Element("TargetFramework"));
        }

        [Test]
        public void TheNuspecNamesThePackageAndTakesTheVersionWhenPacked()
        {
            XElement metadata = XDocument.Load(Binding("Kvx7.nuspec")).Root.Elements().Single(e => e.Name.LocalName == "metadata");
            Func<string, string> field = name => (string)metadata.Elements().SingleOrDefault(e => e.Name.LocalName == name);
            Assert.AreEqual("Kvx7", field("id"));
            Assert.AreEqual("$version$", field("version"), "scripts/package gives the project's version");
            Assert.IsNotEmpty(field("authors"));
            Assert.IsNotEmpty(field("description"));
            Assert.IsNull(field("repository"));
            Assert.IsNull(field("projectUrl"));
        }
    }
}
