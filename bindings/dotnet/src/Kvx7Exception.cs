// Failures as exceptions, and the names of result numbers, by the same rules as the C++ API.
//
// The library's own codes (KVX7_ERR_...) and the driver's FT_STATUS values travel in one
// number, and some numbers stand for both (4 is KVX7_ERR_CONTROLLER and FT_IO_ERROR, 5 is
// KVX7_ERR_PARAMETER and FT_INSUFFICIENT_RESOURCES). A number is named by what the call's
// context shows, and both names are given where nothing can tell them apart.
using System;
using System.Globalization;
using Kvx7.Interop;

namespace Kvx7
{
    /// <summary>Where a result number came from, which decides how it is named.</summary>
    public enum ResultContext
    {
        /// <summary>An exchange with the controller through one of the library's engines.</summary>
        Device,
        /// <summary>A call that goes straight to the driver: list, open, close, port status, maintenance.</summary>
        Link,
        /// <summary>A refusal of the binding itself, before anything was sent.</summary>
        Api,
    }

    /// <summary>Names of result numbers and controller codes.</summary>
    public static class Results
    {
        // BEGIN generated from tools/results/results.json by tools/results/generate.py, do not edit
        static readonly string[] DriverStatusNames =
        {
            "FT_OK",
            "FT_INVALID_HANDLE",
            "FT_DEVICE_NOT_FOUND",
            "FT_DEVICE_NOT_OPENED",
            "FT_IO_ERROR",
            "FT_INSUFFICIENT_RESOURCES",
            "FT_INVALID_PARAMETER",
            "FT_INVALID_BAUD_RATE",
            "FT_DEVICE_NOT_OPENED_FOR_ERASE",
            "FT_DEVICE_NOT_OPENED_FOR_WRITE",
            "FT_FAILED_TO_WRITE_DEVICE",
            "FT_EEPROM_READ_FAILED",
            "FT_EEPROM_WRITE_FAILED",
            "FT_EEPROM_ERASE_FAILED",
            "FT_EEPROM_NOT_PRESENT",
            "FT_EEPROM_NOT_PROGRAMMED",
            "FT_INVALID_ARGS",
            "FT_NOT_SUPPORTED",
            "FT_OTHER_ERROR",
            "FT_DEVICE_LIST_NOT_READY",
        };

        // The naming rules: the first row whose result and context match names the number; one
        // that needs a controller code names it only with a nonzero one.
        static readonly NameRow[] ResultNames =
        {
            new NameRow(0, 7, false, "KVX7_OK"),  // device, link, api
            new NameRow(5, 4, false, "KVX7_ERR_PARAMETER"),  // api
            new NameRow(5, 3, false, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"),  // device, link
            new NameRow(4, 1, true, "KVX7_ERR_CONTROLLER"),  // device
            new NameRow(6, 1, false, "KVX7_ERR_COMMUNICATION"),  // device
            new NameRow(9, 1, false, "KVX7_ERR_MEMORY"),  // device
        };

        // Failures on the line, which a read may be sent again for: no reply, a cut, garbled or
        // dropped one, a wrong check code (KVX7_ERR_COMMUNICATION) or the driver's I/O failure.
        // Named by context, so that a link call's 6 (FT_INVALID_PARAMETER) and an error reply's
        // 4 are not taken for one. A refusal and an error reply are final; writes and actions
        // are never sent again.
        static readonly string[] ReadRetried =
        {
            "KVX7_ERR_COMMUNICATION",
            "FT_IO_ERROR",
            "FT_FAILED_TO_WRITE_DEVICE",
        };
        // END generated

        sealed class NameRow
        {
            internal NameRow(uint result, int contexts, bool needsControllerCode, string name)
            {
                Result = result;
                Contexts = contexts;
                NeedsControllerCode = needsControllerCode;
                Name = name;
            }

            internal readonly uint Result;
            internal readonly int Contexts;  // a bit for each ResultContext, by its value
            internal readonly bool NeedsControllerCode;
            internal readonly string Name;
        }

        /// <summary>The driver's status names, FT_OK (0) to FT_DEVICE_LIST_NOT_READY (19); null beyond.</summary>
        /// <param name="status">An FT_STATUS value.</param>
        /// <returns>"FT_IO_ERROR" for 4; null for a number the driver does not define.</returns>
        public static string DriverStatusName(uint status)
        {
            return status < DriverStatusNames.Length ? DriverStatusNames[status] : null;
        }

        /// <summary>The name of a result number in its context: "KVX7_ERR_CONTROLLER", "FT_IO_ERROR",
        /// "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES", "FT_STATUS 77" for a number nobody defines.</summary>
        /// <param name="result">The number an export returned.</param>
        /// <param name="controllerCode">The controller's error code that the call left (0 for none).</param>
        /// <param name="context">The kind of call that returned it.</param>
        /// <returns>The name, never null.</returns>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="context"/> is not a defined <see cref="ResultContext"/>.</exception>
        public static string ResultName(uint result, int controllerCode, ResultContext context)
        {
            CheckContext(context, "context");
            int bit = 1 << (int)context;
            foreach (NameRow row in ResultNames)
            {
                if (row.Result == result && (row.Contexts & bit) != 0 && (!row.NeedsControllerCode || controllerCode != 0))
                {
                    return row.Name;
                }
            }
            return DriverStatusName(result) ?? "FT_STATUS " + result.ToString(CultureInfo.InvariantCulture);
        }

        /// <summary>"0x06"; "unreadable" for -1, the code of an error reply whose characters did not convert.</summary>
        /// <param name="controllerCode">A controller code as <see cref="Kvx7Exception.ControllerCode"/> holds it.</param>
        /// <returns>Two hexadecimal digits after "0x", or "unreadable".</returns>
        public static string ControllerCodeText(int controllerCode)
        {
            return controllerCode == -1 ? "unreadable" : "0x" + controllerCode.ToString("X2", CultureInfo.InvariantCulture);
        }

        // A failure on the line, which a read may be sent again for (ReadRetried).
        internal static bool IsLineFailure(Kvx7Exception error)
        {
            return Array.IndexOf(ReadRetried, error.ResultName) >= 0;
        }

        internal static void CheckContext(ResultContext context, string parameter)
        {
            if (context != ResultContext.Device && context != ResultContext.Link && context != ResultContext.Api)
            {
                throw new ArgumentOutOfRangeException(parameter, context, "not a ResultContext");
            }
        }
    }

    /// <summary>A failed call: the export (or the binding's operation) that failed, the result number with
    /// its name, and the controller's own error code where the controller sent an error reply.</summary>
    /// <remarks>Message: "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06"; a value refused before
    /// anything was sent adds why: "KVX7_OutSpan: KVX7_ERR_PARAMETER (5), 12.000000 is outside 0.1 to 9.999999".</remarks>
    public class Kvx7Exception : Exception
    {
        /// <summary>A failure with everything it carries.</summary>
        /// <param name="operation">The export's name, or the binding's operation.</param>
        /// <param name="result">The result number.</param>
        /// <param name="controllerCode">The controller's error code (0 for none, -1 unreadable).</param>
        /// <param name="context">The kind of call, which decides the result's name.</param>
        /// <param name="detail">Why, where the binding or the driver tells; empty otherwise.</param>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="context"/> is not a defined <see cref="ResultContext"/>.</exception>
        public Kvx7Exception(string operation, uint result, int controllerCode, ResultContext context, string detail = "")
            : base(Describe(operation, result, controllerCode, context, detail))
        {
            Results.CheckContext(context, "context");
            Operation = operation;
            Result = result;
            ControllerCode = controllerCode;
            Context = context;
            ResultName = Results.ResultName(result, controllerCode, context);
            Detail = detail ?? "";
        }

        /// <summary>The export's name ("KVX7_OutSpan"), or the binding's operation for a failure of its own.</summary>
        public string Operation { get; private set; }
        /// <summary>The result number the export returned (KVX7_ERR_PARAMETER for a refusal of the binding).</summary>
        public uint Result { get; private set; }
        /// <summary>The result's name in its context ("KVX7_ERR_CONTROLLER", "FT_DEVICE_NOT_OPENED").</summary>
        public string ResultName { get; private set; }
        /// <summary>The controller's error code: 0 for none, -1 when its characters did not convert.</summary>
        public int ControllerCode { get; private set; }
        /// <summary>The kind of call that failed, which decided the name.</summary>
        public ResultContext Context { get; private set; }
        /// <summary>Why a value, a target or a range was refused before anything was sent, or why the driver
        /// could not open a controller (where it tells); else empty.</summary>
        public string Detail { get; private set; }
        /// <summary>The controller answered with an error reply.</summary>
        public bool IsControllerError
        {
            get { return Result == NativeMethods.KVX7_ERR_CONTROLLER && ControllerCode != 0; }
        }

        static string Describe(string operation, uint result, int controllerCode, ResultContext context, string detail)
        {
            string text = operation + ": " + Results.ResultName(result, controllerCode, context) + " (" +
                          result.ToString(CultureInfo.InvariantCulture) + ")";
            if (controllerCode != 0)
            {
                text += ", controller code " + Results.ControllerCodeText(controllerCode);
            }
            if (!string.IsNullOrEmpty(detail))
            {
                text += ", " + detail;
            }
            return text;
        }

        // A refusal of the binding itself: nothing was sent to the controller.
        internal static Kvx7Exception Refusal(string operation, string detail)
        {
            return new Kvx7Exception(operation, NativeMethods.KVX7_ERR_PARAMETER, 0, ResultContext.Api, detail);
        }

        // Throws a failed export's result with the controller code the call left behind.
        internal static void Check(uint result, string exportName, ResultContext context)
        {
            if (result != NativeMethods.KVX7_OK)
            {
                throw Failure(result, exportName, context, "");
            }
        }

        // A failed export's result with the controller code the library holds now.
        internal static Kvx7Exception Failure(uint result, string exportName, ResultContext context, string detail)
        {
            int controllerCode;
            NativeMethods.KVX7_GetLastError(out controllerCode);
            return new Kvx7Exception(exportName, result, controllerCode, context, detail);
        }
    }

    /// <summary>A controller that did not answer: no reply byte came within the port's read timeout
    /// (<see cref="Controller.SetTimeouts"/>). It is a <see cref="Kvx7Exception"/> of
    /// KVX7_ERR_COMMUNICATION, so code that catches those catches it too; it is not a
    /// <see cref="System.TimeoutException"/> (a class has one base).</summary>
    /// <remarks>Message: "KVX7_OutSpan: KVX7_ERR_COMMUNICATION (6), no reply within 100 ms".</remarks>
    public class Kvx7TimeoutException : Kvx7Exception
    {
        /// <summary>A call that waited the whole read timeout for a reply.</summary>
        /// <param name="operation">The export's name.</param>
        /// <param name="timeout">The read timeout in force.</param>
        public Kvx7TimeoutException(string operation, TimeSpan timeout)
            : base(operation, NativeMethods.KVX7_ERR_COMMUNICATION, 0, ResultContext.Device,
                   "no reply within " + ((long)timeout.TotalMilliseconds).ToString(CultureInfo.InvariantCulture) + " ms")
        {
            Timeout = timeout;
        }

        /// <summary>The read timeout the controller did not answer within.</summary>
        public TimeSpan Timeout { get; private set; }
    }
}
