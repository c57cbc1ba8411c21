// The embedded catalogue: the library's docs/catalogue.json, every row bound to its export, rows
// read as the data says, and catalogues with keys this binding does not know.
using System;
using System.IO;
using System.Linq;
using System.Text.RegularExpressions;
using NUnit.Framework;

namespace Kvx7.Tests
{
    [TestFixture]
    public class CatalogueTest
    {
        static string SourceFile()
        {
            return File.ReadAllText(Path.Combine(Environment.GetEnvironmentVariable("KVX7_SOURCE_DIR") ?? "", "docs", "catalogue.json"));
        }

        [Test]
        public void EmbeddedCatalogueIsTheLibrarysCurrentOne()
        {
            string source = SourceFile();
            Assert.AreEqual(source, Catalogue.Text());
            string[] exports = Regex.Matches(source, "\"export\": \"(\\w+)\"").Cast<Match>().Select(m => m.Groups[1].Value).ToArray();
            Assert.That(exports.Length, Is.GreaterThan(100));
            CollectionAssert.AreEqual(exports, Catalogue.Entries.Select(e => e.Export).ToArray(), "every row, in order, each bound to its export");
        }

        [Test]
        public void RowsReadAsTheDataSays()
        {
            CatalogueEntry span = Catalogue.Find("out-span");
            Assert.AreSame(span, Catalogue.Find("KVX7_OutSpan"));
            Assert.AreEqual("output", span.Family);
            Assert.AreEqual(CallShape.SelectorDirection, span.Shape);
            Assert.AreEqual(TargetKind.Out, span.Target);
            CollectionAssert.AreEqual(new[] { "1", "2" }, span.Targets);
            Assert.AreEqual(Access.ReadWrite, span.Access);
            Assert.AreEqual(SettingType.Decimal, span.Type);
            Assert.AreEqual(6, span.Decimals);
            Assert.AreEqual(0.1, span.Minimum);
            Assert.AreEqual(9.999999, span.Maximum);
            Assert.AreEqual("RMK", span.ReadCode);
            Assert.AreEqual("WMK", span.WriteCode);
            Assert.AreEqual("0.1 to 9.999999", span.RangeText);

            CatalogueEntry copy = Catalogue.Find("exec-mem-copy");
            Assert.AreEqual(SettingType.MemoryCopy, copy.Type);
            Assert.AreEqual(CallShape.MemoryCopy, copy.Shape);
            Assert.IsFalse(copy.Readable);
            Assert.IsNull(copy.ReadCode);
            CollectionAssert.AreEqual(new[] { "from", "to", "what" }, copy.Parts.Select(p => p.Name));
            Assert.AreEqual("0 to 15, 0 to 15, 0 to 2", copy.RangeText);
            Assert.IsNotEmpty(copy.Parts[2].Values, "what a copy of 'what' selects");

            Assert.AreEqual(3, Catalogue.Find("out-scaling-voltage-value-a").Decimals, "a three-decimal row");
            Assert.AreEqual(CallShape.PortStatus, Catalogue.Find("status").Shape);
            Assert.AreEqual("0 to 4294967295", Catalogue.Find("status").RangeText);
            Assert.IsNull(Catalogue.Find("no-such-row"));
        }

        const string OneRow = @"{""format"": ""kvx7-catalogue"", ""version"": 1, ""generator"": ""later"", ""entries"": [
  {""name"": ""out-average-times"", ""export"": ""KVX7_OutAverageTimes"", ""family"": ""output"", ""shape"": ""selector-direction"",
   ""target"": ""out"", ""targets"": [""1"", ""2""], ""access"": ""read-write"", ""type"": ""integer"", ""min"": 0, ""max"": 16,
   ""backup"": true, ""read-code"": ""RAV"", ""write-code"": ""WAV"", ""unit-code"": ""3"",
   ""values"": {""0"": ""1 sample"", ""1"": ""2 samples""}, ""later"": [{""value"": 0, ""meaning"": ""1 time""}, null, 2.5e1]}]}";

        [Test]
        public void KeysThisBindingDoesNotKnowAreLeftAlone()
        {
            CatalogueEntry row = Catalogue.Parse(OneRow).Single();
            Assert.AreEqual("out-average-times", row.Name);
            Assert.AreEqual(16.0, row.Maximum);
            Assert.AreEqual("0 to 16", row.RangeText);
            Assert.AreEqual("2 samples", row.MeaningOf(1));
            Assert.IsNull(row.MeaningOf(2));
            Assert.IsEmpty(Catalogue.Parse(OneRow.Replace("\"values\"", "\"meanings\"")).Single().Values);
        }

        [Test]
        public void RowWhoseExportHasOtherArgumentsIsRejected()
        {
            // KVX7_OutSpan takes a double: not an integer row.
            var wrong = Assert.Throws<InvalidDataException>(() => Catalogue.Parse(OneRow.Replace("KVX7_OutAverageTimes", "KVX7_OutSpan")));
            StringAssert.Contains("KVX7_OutSpan", wrong.Message);
            Assert.Throws<InvalidDataException>(() => Catalogue.Parse(OneRow.Replace("KVX7_OutAverageTimes", "KVX7_OutNothing")));
            Assert.Throws<InvalidDataException>(() => Catalogue.Parse(OneRow.Replace("\"read-write\"", "\"sometimes\"")));
            Assert.Throws<InvalidDataException>(() => Catalogue.Parse(OneRow.Substring(0, OneRow.Length - 3)));
        }
    }
}
