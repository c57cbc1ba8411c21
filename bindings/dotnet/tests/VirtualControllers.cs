// The virtual controllers the test command names in FTD2XX_VIRTUAL, and the frame trace our
// driver writes for them (FTD2XX_TRACE).
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using NUnit.Framework;

namespace Kvx7.Tests
{
    static class VirtualControllers
    {
        // In the order of FTD2XX_VIRTUAL (bindings/dotnet/CMakeLists.txt).
        public const string Plain = "SIM00001";
        public const string Second = "SIM00002";
        public const string ErrorReplies = "SIMERR01";  // faults=error:every=1: every reply an error reply, code 7F
        public const string Silent = "SIMSIL01";        // faults=silent:every=1: no reply at all
        public const string Dropping = "SIMDROP1";      // faults=drop:every=2: every second reply lost
        public static readonly string[] All = { Plain, Second, ErrorReplies, Silent, Dropping };
    }

    // The lines the driver appended to the frame trace since a mark.
    sealed class FrameTrace
    {
        readonly string path;
        readonly long mark;

        FrameTrace(string path, long mark)
        {
            this.path = path;
            this.mark = mark;
        }

        public static FrameTrace Mark()
        {
            string path = Environment.GetEnvironmentVariable("FTD2XX_TRACE");
            Assert.IsFalse(string.IsNullOrEmpty(path), "the test command sets FTD2XX_TRACE to a file");
            return new FrameTrace(path, File.Exists(path) ? new FileInfo(path).Length : 0);
        }

        public List<string> Lines()
        {
            if (!File.Exists(path))
            {
                return new List<string>();
            }
            using (var stream = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.ReadWrite | FileShare.Delete))
            {
                stream.Seek(mark, SeekOrigin.Begin);
                using (var reader = new StreamReader(stream, Encoding.ASCII))
                {
                    return reader.ReadToEnd().Split('\n').Where(line => line.Length > 0).ToList();
                }
            }
        }

        // The frames of one controller: "request %EE#RMK361<0D>" and the like, without the time stamp.
        public List<string> Frames(string serial)
        {
            var frames = new List<string>();
            foreach (string line in Lines())
            {
                string[] parts = line.Split(new[] { ' ' }, 3);
                if (parts.Length == 3 && parts[1] == serial)
                {
                    frames.Add(parts[2]);
                }
            }
            return frames;
        }

        public List<string> Requests(string serial)
        {
            return Frames(serial).Where(f => f.StartsWith("request ", StringComparison.Ordinal)).Select(f => f.Substring(8).Trim()).ToList();
        }

        public List<string> Replies(string serial)
        {
            return Frames(serial).Where(f => f.StartsWith("reply ", StringComparison.Ordinal)).Select(f => f.Substring(6).Trim()).ToList();
        }
    }
}
