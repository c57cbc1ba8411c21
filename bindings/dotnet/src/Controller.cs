// An open controller as a .NET object over the library's exports.
//
// A Controller owns one open handle (a SafeHandle) and closes it when disposed; every call is
// one or more exchanges with the controller, and a failure is thrown as Kvx7Exception naming
// the export, the result and the controller's code. Values are checked against the catalogue's
// limits before anything is sent.
//
// Threads: as the library's handles, a Controller takes one call at a time. Calls from several
// threads take turns (a lock of its own): a call waits for the one in progress, so that two
// exchanges never mix on one port. A call from the progress callback of a buffered read takes
// its turn between two chunks. Different Controllers may be used on different threads at once.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using System.Threading.Tasks;
using Kvx7.Interop;
using Microsoft.Win32.SafeHandles;

namespace Kvx7
{
    /// <summary>A controller the driver lists.</summary>
    public sealed class ControllerInfo
    {
        internal ControllerInfo(uint index, string serial)
        {
            Index = index;
            Serial = serial;
        }

        /// <summary>Position in the driver's list, for <see cref="Controller.OpenByIndex"/>.</summary>
        public uint Index { get; private set; }
        /// <summary>Serial number, for <see cref="Controller.Open"/>.</summary>
        public string Serial { get; private set; }

        /// <summary>"0: SIM00001".</summary>
        /// <returns>The index, a colon and the serial number.</returns>
        public override string ToString() { return Index + ": " + Serial; }
    }

    /// <summary>The library's handle of an open controller; closing it closes the controller.</summary>
    public sealed class ControllerHandle : SafeHandleZeroOrMinusOneIsInvalid
    {
        /// <summary>An invalid handle, for the marshaller.</summary>
        public ControllerHandle() : base(true) { }

        internal ControllerHandle(IntPtr handle) : base(true) { SetHandle(handle); }

        /// <summary>Closes the controller (KVX7_Close).</summary>
        protected override bool ReleaseHandle()
        {
            NativeMethods.KVX7_Close(handle);
            return true;  // the handle is given up whatever the driver answered
        }

        // Closes now and returns the driver's answer.
        internal uint CloseReporting()
        {
            uint result = NativeMethods.KVX7_Close(handle);
            SetHandleAsInvalid();
            Dispose();
            return result;
        }
    }

    /// <summary>One output in a measurement snapshot: its value and the six states that follow it in the
    /// controller's combined read, in their order.</summary>
    public struct OutputReading
    {
        /// <summary>The measured value.</summary>
        public double Value { get; internal set; }
        /// <summary>High judgement.</summary>
        public bool High { get; internal set; }
        /// <summary>Go judgement.</summary>
        public bool Go { get; internal set; }
        /// <summary>Low judgement.</summary>
        public bool Low { get; internal set; }
        /// <summary>External output 1.</summary>
        public bool ExtOut1 { get; internal set; }
        /// <summary>External output 2.</summary>
        public bool ExtOut2 { get; internal set; }
        /// <summary>Any alarm bit set.</summary>
        public bool Alarm { get; internal set; }
    }

    /// <summary>Both outputs, from one request (KVX7_GetOutAll).</summary>
    public sealed class Measurement
    {
        internal Measurement(OutputReading out1, OutputReading out2) { Outputs = new[] { out1, out2 }; }

        /// <summary>[0] OUT1, [1] OUT2.</summary>
        public OutputReading[] Outputs { get; private set; }
        /// <summary>OUT1.</summary>
        public OutputReading Out1 { get { return Outputs[0]; } }
        /// <summary>OUT2.</summary>
        public OutputReading Out2 { get { return Outputs[1]; } }
    }

    /// <summary>The buffering settings to write; a field left null is not written.</summary>
    public sealed class BufferingSettings
    {
        /// <summary>Settings with nothing to write: set the fields to write.</summary>
        public BufferingSettings() { }

        /// <summary>buffering-mode.</summary>
        public uint? Mode { get; set; }
        /// <summary>buffering-type.</summary>
        public uint? Type { get; set; }
        /// <summary>buffering-rate.</summary>
        public uint? Rate { get; set; }
        /// <summary>buffer-store-num.</summary>
        public uint? StoreNum { get; set; }
        /// <summary>buffer-sample-trigger-store-num.</summary>
        public uint? SampleTriggerStoreNum { get; set; }
        /// <summary>buffer-trigger-point.</summary>
        public uint? TriggerPoint { get; set; }
        /// <summary>buffer-trigger-delay.</summary>
        public uint? TriggerDelay { get; set; }
        /// <summary>buffer-event-condition of OUT1.</summary>
        public uint? EventCondition1 { get; set; }
        /// <summary>buffer-event-condition of OUT2.</summary>
        public uint? EventCondition2 { get; set; }
        /// <summary>buffer-self-stop.</summary>
        public uint? SelfStop { get; set; }
    }

    /// <summary>The recording as the controller reports it.</summary>
    public struct BufferStatus
    {
        /// <summary>buffer-state: 0 stopped, 1 waiting for the trigger, 2 storing, 3 stopped by itself.</summary>
        public uint State { get; internal set; }
        /// <summary>exec-buffering: 1 while started.</summary>
        public uint Recording { get; internal set; }
        /// <summary>buffer-final-data-point: the last point recorded.</summary>
        public uint FinalDataPoint { get; internal set; }
        /// <summary>buffer-trigger-count.</summary>
        public uint TriggerCount { get; internal set; }
        /// <summary>Stopped, or stopped by itself.</summary>
        public bool Stopped { get { return State == 0 || State == 3; } }
    }

    /// <summary>The three forms of the buffered data read.</summary>
    public enum BufferForm
    {
        /// <summary>11 characters a point (KVX7_GetBufferDataNormal).</summary>
        Normal,
        /// <summary>4 bytes a point, signed 32-bit millionths, least significant byte first (KVX7_GetBufferBinaryData).</summary>
        Binary,
        /// <summary>The first value and then differences, rebuilt by the library (KVX7_GetBufferDataRapid).</summary>
        Rapid,
    }

    /// <summary>How a buffered read is made.</summary>
    public sealed class FetchOptions
    {
        /// <summary>1000 points a request and no progress callback.</summary>
        public FetchOptions() { }

        /// <summary>Points a request, 1 to 99 999 (1000).</summary>
        public uint Chunk { get; set; } = 1000;
        /// <summary>Called after every chunk with the points read so far and the points asked for;
        /// returning false cancels the read before the next chunk.</summary>
        public Func<uint, uint, bool> Progress { get; set; }
    }

    /// <summary>How a buffered read ended: all points read, or cancelled by the progress callback.</summary>
    public struct FetchResult
    {
        /// <summary>Points read and kept.</summary>
        public uint PointsRead { get; internal set; }
        /// <summary>The progress callback ended the read early.</summary>
        public bool Cancelled { get; internal set; }
    }

    /// <summary>The four sets of per-point limit data (points 1 to 96 000).</summary>
    public enum LimitData
    {
        /// <summary>KVX7_BufferUpperLimit1Data.</summary>
        UpperLimit1,
        /// <summary>KVX7_BufferUpperLimit2Data.</summary>
        UpperLimit2,
        /// <summary>KVX7_BufferLowerLimit1Data.</summary>
        LowerLimit1,
        /// <summary>KVX7_BufferLowerLimit2Data.</summary>
        LowerLimit2,
    }

    /// <summary>An open controller. Dispose it (or use it in a <c>using</c> block) to close it.</summary>
    /// <example><code>
    /// using (Controller c = Controller.Open("SIM00001"))
    /// {
    ///     c.Set("out-span", Target.Out1, 1.5);
    ///     Measurement m = c.Measure();
    /// }
    /// </code></example>
    public sealed class Controller : IDisposable
    {
        ControllerHandle handle;
        readonly string serial;
        byte bcc = 1;
        int readRetries;
        // The port's read timeout in force: a line failure that took at least this long was silence.
        uint readTimeoutMilliseconds = 10000;
        readonly object turn = new object();

        Controller(ControllerHandle handle, string serial)
        {
            this.handle = handle;
            this.serial = serial;
        }

        // ---- Discovery and opening ----

        /// <summary>The controllers the driver lists now, in list order.</summary>
        /// <returns>One entry per controller, empty when none is attached.</returns>
        /// <exception cref="Kvx7Exception">The driver failed to list (a link status such as FT_DEVICE_NOT_FOUND).</exception>
        /// <exception cref="System.DllNotFoundException">The library or its driver is not where the loader looks.</exception>
        public static ControllerInfo[] List()
        {
            uint count;
            Kvx7Exception.Check(NativeMethods.KVX7_GetCount(out count), "KVX7_GetCount", ResultContext.Link);
            var found = new ControllerInfo[count];
            for (uint index = 0; index < count; ++index)
            {
                found[index] = new ControllerInfo(index, SerialAt(index));
            }
            return found;
        }

        /// <summary>The library file's own version, "2.30.2.2".</summary>
        /// <returns>The version of the library file loaded.</returns>
        /// <exception cref="Kvx7Exception">The library refused the version request.</exception>
        /// <exception cref="System.DllNotFoundException">The library is not where the loader looks.</exception>
        public static Version LibraryVersion()
        {
            var device = new MaintenanceDevice();  // not used by the version request
            var request = new MaintenanceRequest { dwCommand = NativeMethods.MAINT_GET_VERSION };
            Kvx7Exception.Check(NativeMethods.KVX7_Maintenance(NativeMethods.KVX7_MAINTENANCE_ACCESS_CODE, ref device, IntPtr.Zero, IntPtr.Zero, ref request),
                                "KVX7_Maintenance", ResultContext.Link);
            return new Version((int)(request.dwParam1 >> 16), (int)(request.dwParam1 & 0xFFFF), (int)(request.dwParam2 >> 16), (int)(request.dwParam2 & 0xFFFF));
        }

        /// <summary>Opens the controller of a serial number (KVX7_Open). A failed open is thrown with the
        /// driver's status; where the driver tells why (our ftd2xx does), <see cref="Kvx7Exception.Detail"/> holds it.</summary>
        /// <param name="serial">The serial number, as <see cref="List"/> gives it.</param>
        /// <returns>The open controller; dispose it to close it.</returns>
        /// <exception cref="System.ArgumentNullException"><paramref name="serial"/> is null.</exception>
        /// <exception cref="Kvx7Exception">The driver did not open it (FT_DEVICE_NOT_FOUND, FT_DEVICE_NOT_OPENED when it is open already).</exception>
        /// <exception cref="System.DllNotFoundException">The library or its driver is not where the loader looks.</exception>
        public static Controller Open(string serial)
        {
            if (serial == null)
            {
                throw new ArgumentNullException("serial");
            }
            IntPtr raw;
            uint result = NativeMethods.KVX7_Open(out raw, serial);
            return Opened(raw, result, "KVX7_Open", serial);
        }

        /// <summary>Opens the controller at a position of the driver's list (KVX7_OpenByIndex).</summary>
        /// <param name="index">The position in <see cref="List"/>, from 0.</param>
        /// <returns>The open controller; dispose it to close it.</returns>
        /// <exception cref="Kvx7Exception">No controller at that position (KVX7_GetSerialNumber fails), or the driver did not open it.</exception>
        /// <exception cref="System.DllNotFoundException">The library or its driver is not where the loader looks.</exception>
        public static Controller OpenByIndex(uint index)
        {
            string serial = SerialAt(index);
            IntPtr raw;
            uint result = NativeMethods.KVX7_OpenByIndex(index, out raw);
            return Opened(raw, result, "KVX7_OpenByIndex", serial);
        }

        static string SerialAt(uint index)
        {
            var buffer = new byte[NativeMethods.KVX7_SERIAL_NUMBER_SIZE];
            Kvx7Exception.Check(NativeMethods.KVX7_GetSerialNumber(index, buffer), "KVX7_GetSerialNumber", ResultContext.Link);
            int length = Array.IndexOf(buffer, (byte)0);
            return Encoding.ASCII.GetString(buffer, 0, length < 0 ? buffer.Length : length);
        }

        static Controller Opened(IntPtr raw, uint result, string exportName, string serial)
        {
            if (result != NativeMethods.KVX7_OK)
            {
                // Read before anything else can open on this thread.
                string reason = DriverOpenFailure();
                if (raw != IntPtr.Zero)
                {
                    NativeMethods.KVX7_Close(raw);  // a port setting failed after the open itself succeeded
                }
                throw Kvx7Exception.Failure(result, exportName, ResultContext.Link, reason);
            }
            return new Controller(new ControllerHandle(raw), serial);
        }

        // Our driver keeps why this thread's last open failed; it is not part of the D2XX interface,
        // so any other driver simply gives nothing.
        [DllImport("ftd2xx", EntryPoint = "FTD2XX_GetOpenFailure", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        static extern uint FTD2XX_GetOpenFailure([Out] byte[] text, uint size);

        static string DriverOpenFailure()
        {
            try
            {
                var text = new byte[256];
                uint length = FTD2XX_GetOpenFailure(text, (uint)text.Length);
                if (length >= text.Length)
                {
                    text = new byte[length + 1];
                    length = FTD2XX_GetOpenFailure(text, (uint)text.Length);
                }
                return Encoding.UTF8.GetString(text, 0, (int)Math.Min(length, (uint)text.Length - 1));
            }
            catch (DllNotFoundException)
            {
                return "";
            }
            catch (EntryPointNotFoundException)
            {
                return "";
            }
        }

        // ---- The open controller ----

        /// <summary>Whether the controller is still open.</summary>
        public bool IsOpen { get { return handle != null; } }

        /// <summary>The serial number it was opened by.</summary>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public string Serial { get { State("Serial"); return serial; } }

        /// <summary>The library's handle, for calls of the exports that this class does not wrap.</summary>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public ControllerHandle Handle { get { return State("Handle"); } }

        /// <summary>The block check code on requests and replies (on after open).</summary>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public bool BlockCheck
        {
            get { State("BlockCheck"); return bcc != 0; }
            set { State("BlockCheck"); bcc = (byte)(value ? 1 : 0); }
        }

        /// <summary>Read requests are sent again up to this many times (0 after open) when they fail on the
        /// line (KVX7_ERR_COMMUNICATION, the driver's I/O failure). A refusal and the controller's error reply
        /// are final, and writes and actions are never sent again.</summary>
        /// <exception cref="Kvx7Exception">A negative count is refused (KVX7_ERR_PARAMETER).</exception>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public int ReadRetries
        {
            get { State("ReadRetries"); return readRetries; }
            set
            {
                State("ReadRetries");
                if (value < 0)
                {
                    throw Kvx7Exception.Refusal("ReadRetries", "retries cannot be negative");
                }
                readRetries = value;
            }
        }

        /// <summary>Read and write timeouts of the port in milliseconds (10 000 after open), for instance shorter
        /// so that a silent controller is noticed sooner.</summary>
        /// <param name="readMilliseconds">How long a read waits for each byte, 1 ms or more.</param>
        /// <param name="writeMilliseconds">How long a write may take, 1 ms or more.</param>
        /// <exception cref="Kvx7Exception">A timeout of 0 is refused (KVX7_ERR_PARAMETER), or the driver refused the timeouts.</exception>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public void SetTimeouts(uint readMilliseconds, uint writeMilliseconds)
        {
            using (var call = Begin("KVX7_Maintenance"))
            {
                if (readMilliseconds < 1 || writeMilliseconds < 1)
                {
                    throw Kvx7Exception.Refusal("KVX7_Maintenance", "timeouts must be 1 ms to 4294967295 ms");
                }
                var port = new MaintenanceDevice { ftHandle = call.Raw };
                var request = new MaintenanceRequest { dwCommand = NativeMethods.MAINT_SET_TIMEOUTS, dwParam1 = readMilliseconds, dwParam2 = writeMilliseconds };
                Kvx7Exception.Check(NativeMethods.KVX7_Maintenance(NativeMethods.KVX7_MAINTENANCE_ACCESS_CODE, ref port, IntPtr.Zero, IntPtr.Zero, ref request),
                                    "KVX7_Maintenance", ResultContext.Link);
                readTimeoutMilliseconds = readMilliseconds;
            }
        }

        /// <summary>Closes the controller now; a failure of the driver is thrown (the handle is given up either way).
        /// Closing a closed controller does nothing.</summary>
        /// <exception cref="Kvx7Exception">The driver failed to close the port (its status), or Close was called from a progress callback of a read on this controller.</exception>
        public void Close()
        {
            if (Monitor.IsEntered(turn))
            {
                // From a progress callback: the read around it still uses the handle.
                throw Kvx7Exception.Refusal("KVX7_Close", "the controller cannot be closed from inside a call on it");
            }
            uint result;
            lock (turn)  // after a call in progress on another thread, which may have closed it
            {
                if (handle == null)
                {
                    return;
                }
                using (var call = Begin("KVX7_Close"))
                {
                    result = call.Held.CloseReporting();
                    handle = null;
                }
            }
            Kvx7Exception.Check(result, "KVX7_Close", ResultContext.Link);
        }

        /// <summary>Closes the controller; whatever the driver answers, the handle is given up (after a call
        /// still in progress on another thread, which keeps the handle until it returns).</summary>
        public void Dispose()
        {
            ControllerHandle open = Interlocked.Exchange(ref handle, null);
            if (open != null)
            {
                open.Dispose();
            }
        }

        // ---- Settings and states by catalogue row ----

        /// <summary>One value of a row at a target (<see cref="Target.Whole"/> for rows without one): a uint for
        /// integers and counts, a double for decimals. A target of the wrong kind or a row that cannot be read
        /// is refused before anything is sent.</summary>
        /// <include file="Docs.xml" path="docs/entry/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <returns>A boxed uint for integers and counts, a boxed double for decimals.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public object Read(CatalogueEntry entry, Target target)
        {
            uint number;
            double decimalValue;
            ReadValue(entry, target, out number, out decimalValue);
            return entry.Type == SettingType.Decimal ? (object)decimalValue : number;
        }

        // A row's value unboxed (a whole number in number, a decimal in decimalValue): the one read
        // that Read and Get share, without a delegate or a box of its own on the way.
        void ReadValue(CatalogueEntry entry, Target target, out uint number, out double decimalValue)
        {
            if (entry == null)
            {
                throw new ArgumentNullException("entry");
            }
            using (var call = Begin(entry.Export))
            {
                CheckTarget(entry, target);
                if (!entry.Readable)
                {
                    throw Kvx7Exception.Refusal(entry.Export, entry.Name + " cannot be read");
                }
                for (int attempt = 0;; ++attempt)
                {
                    try
                    {
                        ExchangeRead(entry, call.Raw, target.Selector, out number, out decimalValue);
                        return;
                    }
                    catch (Kvx7Exception error)
                    {
                        if (attempt >= readRetries || !LineFailure(error))
                        {
                            throw;
                        }
                    }
                }
            }
        }

        void ExchangeRead(CatalogueEntry entry, IntPtr raw, uint selector, out uint number, out double decimalValue)
        {
            number = 0;
            decimalValue = 0;
            uint result;
            long started = Stopwatch.GetTimestamp();
            switch (entry.Shape)
            {
                case CallShape.SelectorDirection:
                    result = entry.Type == SettingType.Decimal
                                 ? ((ExportCalls.SelectorReadWriteDouble)entry.Call)(raw, selector, 0, ref decimalValue, bcc)
                                 : ((ExportCalls.SelectorReadWriteUInt)entry.Call)(raw, selector, 0, ref number, bcc);
                    break;
                case CallShape.SelectorRead:
                    result = entry.Type == SettingType.Decimal
                                 ? ((ExportCalls.SelectorReadDouble)entry.Call)(raw, selector, ref decimalValue, bcc)
                                 : ((ExportCalls.SelectorReadUInt)entry.Call)(raw, selector, ref number, bcc);
                    break;
                case CallShape.Direction:
                    result = ((ExportCalls.DirectionReadWrite)entry.Call)(raw, 0, ref number, bcc);
                    break;
                case CallShape.PortStatus:
                    result = ((ExportCalls.PortStatusRead)entry.Call)(raw, out number);
                    break;
                default:
                    throw Kvx7Exception.Refusal(entry.Export, entry.Name + " cannot be read");
            }
            CheckExchange(result, entry.Export, entry.Shape == CallShape.PortStatus ? ResultContext.Link : ResultContext.Device, started);
        }

        /// <summary>Writes a value of a row at a target: any C# number that holds the value (a whole one for
        /// integers and counts), byte[3] (from, to, what) for the memory copy. A target of the wrong kind, a row
        /// that cannot be written, or a value outside the row's limits is refused before anything is sent.</summary>
        /// <include file="Docs.xml" path="docs/entry/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <exception cref="System.ArgumentNullException"><paramref name="value"/> is null.</exception>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Write(CatalogueEntry entry, Target target, object value)
        {
            if (entry == null)
            {
                throw new ArgumentNullException("entry");
            }
            if (value == null)
            {
                throw new ArgumentNullException("value");
            }
            using (var call = Begin(entry.Export))
            {
                CheckTarget(entry, target);
                if (!entry.Writable)
                {
                    throw Kvx7Exception.Refusal(entry.Export, entry.Name + " cannot be written");
                }
                value = CheckValue(entry, value);
                IntPtr raw = call.Raw;
                uint selector = target.Selector;
                uint result;
                long started = Stopwatch.GetTimestamp();
                switch (entry.Shape)
                {
                    case CallShape.SelectorDirection:
                        if (entry.Type == SettingType.Decimal)
                        {
                            double written = (double)value;
                            result = ((ExportCalls.SelectorReadWriteDouble)entry.Call)(raw, selector, 1, ref written, bcc);
                        }
                        else
                        {
                            uint written = (uint)value;
                            result = ((ExportCalls.SelectorReadWriteUInt)entry.Call)(raw, selector, 1, ref written, bcc);
                        }
                        break;
                    case CallShape.SelectorDirectionValue:
                        result = ((ExportCalls.SelectorWriteValue)entry.Call)(raw, selector, 1, (uint)value, bcc);
                        break;
                    case CallShape.Direction:
                    {
                        uint written = (uint)value;
                        result = ((ExportCalls.DirectionReadWrite)entry.Call)(raw, 1, ref written, bcc);
                        break;
                    }
                    case CallShape.Action:
                    {
                        uint written = (uint)value;
                        result = ((ExportCalls.ActionWrite)entry.Call)(raw, ref written, bcc);
                        break;
                    }
                    case CallShape.MemoryCopy:
                        result = ((ExportCalls.MemoryCopyWrite)entry.Call)(raw, (byte[])((byte[])value).Clone(), bcc);
                        break;
                    default:
                        throw Kvx7Exception.Refusal(entry.Export, entry.Name + " cannot be written");
                }
                CheckExchange(result, entry.Export, ResultContext.Device, started);
            }
        }

        /// <summary>The same by name ("out-span"); an unknown name is refused.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <returns>A boxed uint for integers and counts, a boxed double for decimals.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public object Read(string name, Target target) { return Read(Lookup(name), target); }
        /// <summary>A row of the whole controller, by name.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <returns>A boxed uint for integers and counts, a boxed double for decimals.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public object Read(string name) { return Read(Lookup(name), Target.Whole); }
        /// <summary>The same by name; an unknown name is refused.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <exception cref="System.ArgumentNullException"><paramref name="value"/> is null.</exception>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Write(string name, Target target, object value) { Write(Lookup(name), target, value); }

        /// <summary>Typed read in any C# number type that holds the row's value exactly:
        /// <c>Get&lt;int&gt;("out-average-times", Target.Out2)</c>, <c>Get&lt;double&gt;("out-span", Target.Out1)</c>,
        /// <c>Get&lt;decimal&gt;</c> for a decimal with the row's decimals.</summary>
        /// <typeparam name="T">uint, int, long, ulong, short, ushort, byte, sbyte, float, double or decimal (or object
        /// for the value as <see cref="Read(CatalogueEntry, Target)"/> gives it). A decimal row is read into float,
        /// double or decimal only; a value that <typeparamref name="T"/> cannot hold (3 000 000 000 for int,
        /// 999.999999 for float) is refused with the type to use.</typeparam>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <returns>The value the controller holds.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public T Get<T>(string name, Target target)
        {
            CatalogueEntry entry = Lookup(name);
            Type type = typeof(T);
            if (type == typeof(object))
            {
                return (T)Read(entry, target);
            }
            bool decimalRow = entry.Type == SettingType.Decimal;
            string use = decimalRow ? Numbers.DecimalTypes : "uint or long";
            if (!Numbers.IsNumberType(type) || (decimalRow && Numbers.IsIntegralType(type)))
            {
                throw Kvx7Exception.Refusal(entry.Export, entry.Name + " holds a " + (decimalRow ? "decimal" : "whole") + " number: read it as " + use +
                                                          ", not " + Numbers.TypeName(type));
            }
            uint number;
            double decimalValue;
            ReadValue(entry, target, out number, out decimalValue);
            // The types most reads ask for, without the conversion table.
            if (!decimalRow && type == typeof(uint))
            {
                return (T)(object)number;
            }
            if (decimalRow && type == typeof(double))
            {
                return (T)(object)decimalValue;
            }
            object value = decimalRow ? (object)decimalValue : number;
            object converted = decimalRow ? Numbers.FromDecimal(decimalValue, entry.Decimals, type) : Numbers.FromWhole(number, type);
            if (converted == null)
            {
                throw Kvx7Exception.Refusal(entry.Export, entry.Name + " holds " + Numbers.Text(value) + ", which " + Numbers.TypeName(type) +
                                                          " cannot hold: read it as " + use);
            }
            return (T)converted;
        }

        /// <summary>Typed read of a row of the whole controller; see <see cref="Get{T}(string, Target)"/>.</summary>
        /// <typeparam name="T">A C# number type that holds the row's value.</typeparam>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <returns>The value the controller holds.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public T Get<T>(string name) { return Get<T>(name, Target.Whole); }

        /// <summary>Writes a setting, or runs an action, with an int: whole-number rows take it as it is, decimal rows as that number.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, int value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting, or runs an action, with a uint.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, uint value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting, or runs an action, with a long.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, long value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting, or runs an action, with a ulong.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, ulong value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting with a float: a whole-number row takes it only where it is whole.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, float value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting with a double: a whole-number row takes it only where it is whole.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, double value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting with a decimal: a whole-number row takes it only where it is whole.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/target/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, Target target, decimal value) { Write(Lookup(name), target, value); }
        /// <summary>Writes a setting of the whole controller, or runs an action, with an int.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, int value) { Write(Lookup(name), Target.Whole, value); }
        /// <summary>Writes a setting of the whole controller, or runs an action, with a uint.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, uint value) { Write(Lookup(name), Target.Whole, value); }
        /// <summary>Writes a setting of the whole controller, or runs an action, with a long.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, long value) { Write(Lookup(name), Target.Whole, value); }
        /// <summary>Writes a setting of the whole controller, or runs an action, with a ulong.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, ulong value) { Write(Lookup(name), Target.Whole, value); }
        /// <summary>Writes a setting of the whole controller with a float.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, float value) { Write(Lookup(name), Target.Whole, value); }
        /// <summary>Writes a setting of the whole controller with a double.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, double value) { Write(Lookup(name), Target.Whole, value); }
        /// <summary>Writes a setting of the whole controller with a decimal.</summary>
        /// <include file="Docs.xml" path="docs/name/*"/>
        /// <include file="Docs.xml" path="docs/set/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void Set(string name, decimal value) { Write(Lookup(name), Target.Whole, value); }

        // ---- Measurement ----

        /// <summary>Both outputs' values and states from one request (KVX7_GetOutAll).</summary>
        /// <returns>OUT1 and OUT2 with their judgements.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public Measurement Measure()
        {
            using (var call = Begin("KVX7_GetOutAll"))
            {
                IntPtr raw = call.Raw;
                return Retried(() =>
                {
                    var text = new byte[34];
                    long started = Stopwatch.GetTimestamp();
                    CheckExchange(NativeMethods.KVX7_GetOutAll(raw, text, bcc), "KVX7_GetOutAll", ResultContext.Device, started);
                    var readings = new OutputReading[2];
                    for (int output = 0; output < 2; ++output)
                    {
                        int at = output * 17;
                        readings[output] = new OutputReading
                        {
                            Value = DecodeDecimal(text, at, 3, "KVX7_GetOutAll"),
                            High = text[at + 11] == '1',
                            Go = text[at + 12] == '1',
                            Low = text[at + 13] == '1',
                            ExtOut1 = text[at + 14] == '1',
                            ExtOut2 = text[at + 15] == '1',
                            Alarm = text[at + 16] == '1',
                        };
                    }
                    return new Measurement(readings[0], readings[1]);
                });
            }
        }

        /// <summary>Both outputs' values only (KVX7_Get2OutMeasureValue): [0] OUT1, [1] OUT2.</summary>
        /// <returns>Two values: [0] OUT1, [1] OUT2.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public double[] MeasureValues()
        {
            using (var call = Begin("KVX7_Get2OutMeasureValue"))
            {
                IntPtr raw = call.Raw;
                return Retried(() =>
                {
                    var text = new byte[22];
                    long started = Stopwatch.GetTimestamp();
                    CheckExchange(NativeMethods.KVX7_Get2OutMeasureValue(raw, text, bcc), "KVX7_Get2OutMeasureValue", ResultContext.Device, started);
                    return new[] { DecodeDecimal(text, 0, 3, "KVX7_Get2OutMeasureValue"), DecodeDecimal(text, 11, 3, "KVX7_Get2OutMeasureValue") };
                });
            }
        }

        // ---- Setting memories (0 to 15) ----

        /// <summary>The memory the controller runs with.</summary>
        /// <returns>The memory number, 0 to 15.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public uint ActiveMemory() { return Get<uint>("exec-mem-change"); }
        /// <summary>Changes to another memory.</summary>
        /// <param name="memory">The memory number, 0 to 15.</param>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void ChangeMemory(uint memory) { Set("exec-mem-change", memory); }
        /// <summary>Copies memory <paramref name="from"/> to memory <paramref name="to"/>; <paramref name="what"/>
        /// selects what is copied (0 to 2, as the controller defines).</summary>
        /// <param name="from">The memory copied, 0 to 15.</param>
        /// <param name="to">The memory written, 0 to 15.</param>
        /// <param name="what">What is copied, 0 to 2.</param>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void CopyMemory(uint from, uint to, uint what)
        {
            CatalogueEntry entry = Lookup("exec-mem-copy");
            if (from > 255 || to > 255 || what > 255)
            {
                throw Kvx7Exception.Refusal(entry.Export, "from, to and what must be 0 to 15, 0 to 15, 0 to 2");
            }
            Write(entry, Target.Whole, new[] { (byte)from, (byte)to, (byte)what });
        }
        /// <summary>Saves (what: 0 to 2, as the controller defines the values).</summary>
        /// <param name="what">What is saved, 0 to 2.</param>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void SaveMemory(uint what) { Set("exec-mem-save", what); }
        /// <summary>Initialises (what: 0 to 4, as the controller defines the values).</summary>
        /// <param name="what">What is initialised, 0 to 4.</param>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void InitialiseMemory(uint what) { Set("exec-mem-initialize", what); }

        // ---- Buffering ----

        /// <summary>Writes the settings given; every value is checked before the first is written.</summary>
        /// <param name="settings">The values to write; those left null are not written.</param>
        /// <exception cref="System.ArgumentNullException"><paramref name="settings"/> is null.</exception>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void ConfigureBuffering(BufferingSettings settings)
        {
            if (settings == null)
            {
                throw new ArgumentNullException("settings");
            }
            // In the order they are written: the recording's settings, then the event condition of OUT1 and OUT2.
            var fields = new[]
            {
                Tuple.Create("buffering-mode", Target.Whole, settings.Mode),
                Tuple.Create("buffering-type", Target.Whole, settings.Type),
                Tuple.Create("buffering-rate", Target.Whole, settings.Rate),
                Tuple.Create("buffer-store-num", Target.Whole, settings.StoreNum),
                Tuple.Create("buffer-sample-trigger-store-num", Target.Whole, settings.SampleTriggerStoreNum),
                Tuple.Create("buffer-trigger-point", Target.Whole, settings.TriggerPoint),
                Tuple.Create("buffer-trigger-delay", Target.Whole, settings.TriggerDelay),
                Tuple.Create("buffer-self-stop", Target.Whole, settings.SelfStop),
                Tuple.Create("buffer-event-condition", Target.Out1, settings.EventCondition1),
                Tuple.Create("buffer-event-condition", Target.Out2, settings.EventCondition2),
            };
            // Item1 the row, Item2 its target, Item3 the value (null: not written).
            foreach (var field in fields)
            {
                if (field.Item3.HasValue)
                {
                    CheckValue(Lookup(field.Item1), field.Item3.Value);
                }
            }
            foreach (var field in fields)
            {
                if (field.Item3.HasValue)
                {
                    Write(Lookup(field.Item1), field.Item2, field.Item3.Value);
                }
            }
        }

        /// <summary>Starts a recording (anew).</summary>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void StartBuffering() { Set("exec-buffering", 1u); }
        /// <summary>Stops the recording.</summary>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void StopBuffering() { Set("exec-buffering", 0u); }

        /// <summary>The recording's status, read through OUT1 (the buffer is shared by both outputs).</summary>
        /// <returns>State, recording flag, last point and trigger count.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public BufferStatus GetBufferStatus() { return GetBufferStatus(Target.Out1); }
        /// <summary>The recording's status, read through an output.</summary>
        /// <param name="output">OUT1 or OUT2.</param>
        /// <returns>State, recording flag, last point and trigger count.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public BufferStatus GetBufferStatus(Target output)
        {
            return new BufferStatus
            {
                State = Get<uint>("buffer-state", output),
                Recording = Get<uint>("exec-buffering"),
                FinalDataPoint = Get<uint>("buffer-final-data-point", output),
                TriggerCount = Get<uint>("buffer-trigger-count", output),
            };
        }

        // Between two status reads of a wait that names no interval of its own.
        static readonly TimeSpan DefaultPoll = TimeSpan.FromMilliseconds(20);

        /// <summary>Reads the status every 20 ms until the recording has stopped (or stopped by itself).</summary>
        /// <param name="timeout">How long to wait at most; <see cref="Timeout.InfiniteTimeSpan"/> for no limit.</param>
        /// <returns>The status that showed the recording stopped.</returns>
        /// <exception cref="System.TimeoutException">The recording was still running when <paramref name="timeout"/> had passed.</exception>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="timeout"/> is negative (other than the infinite one).</exception>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public BufferStatus WaitUntilStopped(TimeSpan timeout) { return WaitUntilStopped(timeout, DefaultPoll); }

        /// <summary>Reads the status every <paramref name="poll"/> until the recording has stopped (or stopped by itself).</summary>
        /// <param name="timeout">How long to wait at most; <see cref="Timeout.InfiniteTimeSpan"/> for no limit.</param>
        /// <param name="poll">The time between two status reads.</param>
        /// <param name="keepWaiting">Sees every status and may end the wait early by returning false; null to wait for the stop.</param>
        /// <returns>The status that showed the recording stopped, or the one <paramref name="keepWaiting"/> ended the wait on.</returns>
        /// <exception cref="System.TimeoutException">The recording was still running when <paramref name="timeout"/> had passed.</exception>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="timeout"/> or <paramref name="poll"/> is negative.</exception>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public BufferStatus WaitUntilStopped(TimeSpan timeout, TimeSpan poll, Func<BufferStatus, bool> keepWaiting = null)
        {
            Stopwatch waited = StartWait(timeout, poll);
            for (;;)
            {
                BufferStatus status = GetBufferStatus();
                if (status.Stopped || (keepWaiting != null && !keepWaiting(status)))
                {
                    return status;
                }
                Thread.Sleep(NextPoll(waited, timeout, poll, status));
            }
        }

        /// <summary>Waits for the recording to stop without holding a thread between two status reads.</summary>
        /// <param name="timeout">How long to wait at most; <see cref="Timeout.InfiniteTimeSpan"/> for no limit.</param>
        /// <param name="cancellationToken">Cancels the wait between two status reads.</param>
        /// <include file="Docs.xml" path="docs/cancel/exception"/>
        /// <returns>A task of the status that showed the recording stopped; it fails with <see cref="System.TimeoutException"/>
        /// when the recording still ran after <paramref name="timeout"/>.</returns>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="timeout"/> is negative.</exception>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public Task<BufferStatus> WaitUntilStoppedAsync(TimeSpan timeout, CancellationToken cancellationToken = default(CancellationToken))
        {
            return WaitUntilStoppedAsync(timeout, DefaultPoll, cancellationToken);
        }

        /// <summary>Waits for the recording to stop, reading the status every <paramref name="poll"/>, without holding a thread in between.</summary>
        /// <param name="timeout">How long to wait at most; <see cref="Timeout.InfiniteTimeSpan"/> for no limit.</param>
        /// <param name="poll">The time between two status reads.</param>
        /// <param name="cancellationToken">Cancels the wait between two status reads.</param>
        /// <include file="Docs.xml" path="docs/cancel/exception"/>
        /// <returns>A task of the status that showed the recording stopped; it fails with <see cref="System.TimeoutException"/>
        /// when the recording still ran after <paramref name="timeout"/>, or with the exchange's <see cref="Kvx7Exception"/>.</returns>
        /// <exception cref="System.ArgumentOutOfRangeException"><paramref name="timeout"/> or <paramref name="poll"/> is negative.</exception>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public Task<BufferStatus> WaitUntilStoppedAsync(TimeSpan timeout, TimeSpan poll, CancellationToken cancellationToken = default(CancellationToken))
        {
            Stopwatch waited = StartWait(timeout, poll);
            State("WaitUntilStopped");
            return WaitLoop(waited, timeout, poll, cancellationToken);
        }

        async Task<BufferStatus> WaitLoop(Stopwatch waited, TimeSpan timeout, TimeSpan poll, CancellationToken cancellationToken)
        {
            for (;;)
            {
                cancellationToken.ThrowIfCancellationRequested();
                BufferStatus status = await Task.Run(() => GetBufferStatus(), cancellationToken).ConfigureAwait(false);
                if (status.Stopped)
                {
                    return status;
                }
                await Task.Delay(NextPoll(waited, timeout, poll, status), cancellationToken).ConfigureAwait(false);
            }
        }

        static Stopwatch StartWait(TimeSpan timeout, TimeSpan poll)
        {
            if (timeout < TimeSpan.Zero && timeout != Timeout.InfiniteTimeSpan)
            {
                throw new ArgumentOutOfRangeException("timeout", timeout, "a timeout is not negative");
            }
            if (poll < TimeSpan.Zero)
            {
                throw new ArgumentOutOfRangeException("poll", poll, "a poll interval is not negative");
            }
            return Stopwatch.StartNew();
        }

        // The sleep before the next status read: cut to the time left, and the wait's end once none is.
        TimeSpan NextPoll(Stopwatch waited, TimeSpan timeout, TimeSpan poll, BufferStatus status)
        {
            if (timeout == Timeout.InfiniteTimeSpan)
            {
                return poll;
            }
            TimeSpan left = timeout - waited.Elapsed;
            if (left <= TimeSpan.Zero)
            {
                throw new TimeoutException("the recording of " + serial + " had not stopped after " +
                                           timeout.TotalSeconds.ToString(CultureInfo.InvariantCulture) + " s (buffer-state " + status.State +
                                           ", point " + status.FinalDataPoint + ")");
            }
            return left < poll ? left : poll;
        }

        static readonly string[] FormExports = { "KVX7_GetBufferDataNormal", "KVX7_GetBufferBinaryData", "KVX7_GetBufferDataRapid" };
        static readonly int[] FormBytes = { 11, 4, 12 };

        /// <summary>Points <paramref name="first"/> to <paramref name="last"/> (1 to 99 999) of one output as decimal
        /// numbers, read chunk by chunk. A cancel from the progress callback returns the points read so far.</summary>
        /// <include file="Docs.xml" path="docs/buffer/*"/>
        /// <returns>The points read, fewer when the progress callback cancelled.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public double[] ReadBuffer(Target output, BufferForm form, uint first, uint last, FetchOptions options = null)
        {
            // Room for every point asked for (within 99 999), so the list never grows on the way.
            var values = new List<double>(first <= last && last <= 99999 ? (int)(last - first + 1) : 0);
            ReadBuffer(output, form, first, last, values, options);
            return values.ToArray();
        }

        /// <summary>Reads points like <see cref="ReadBuffer(Target, BufferForm, uint, uint, FetchOptions)"/> on a
        /// worker thread, chunk by chunk, ending between two chunks when <paramref name="cancellationToken"/> is cancelled.</summary>
        /// <include file="Docs.xml" path="docs/buffer/*"/>
        /// <include file="Docs.xml" path="docs/cancel/*"/>
        /// <returns>A task of the points read, or failed with the chunk's <see cref="Kvx7Exception"/>.</returns>
        /// <include file="Docs.xml" path="docs/closed/*"/>
        public Task<double[]> ReadBufferAsync(Target output, BufferForm form, uint first, uint last, FetchOptions options = null,
                                              CancellationToken cancellationToken = default(CancellationToken))
        {
            if (form < BufferForm.Normal || form > BufferForm.Rapid)
            {
                throw new ArgumentOutOfRangeException("form", form, "not a BufferForm");
            }
            State(FormExports[(int)form]);
            Func<uint, uint, bool> progress = options == null ? null : options.Progress;
            var cancellable = new FetchOptions
            {
                Chunk = options == null ? new FetchOptions().Chunk : options.Chunk,
                // The caller's callback first: a cancel it makes stops the read before the next chunk.
                Progress = (read, total) => (progress == null || progress(read, total)) && !cancellationToken.IsCancellationRequested,
            };
            return Task.Run(() =>
            {
                var values = new List<double>(first <= last && last <= 99999 ? (int)(last - first + 1) : 0);
                FetchResult outcome = ReadBuffer(output, form, first, last, values, cancellable);
                if (outcome.Cancelled)
                {
                    cancellationToken.ThrowIfCancellationRequested();
                }
                return values.ToArray();
            }, cancellationToken);
        }

        /// <summary>The same, appended to <paramref name="values"/>. A failed chunk is thrown; values then holds
        /// every point of the chunks before it.</summary>
        /// <include file="Docs.xml" path="docs/buffer/*"/>
        /// <include file="Docs.xml" path="docs/values/*"/>
        /// <returns>How many points were read and whether the progress callback cancelled.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public FetchResult ReadBuffer(Target output, BufferForm form, uint first, uint last, List<double> values, FetchOptions options = null)
        {
            if (form < BufferForm.Normal || form > BufferForm.Rapid)
            {
                throw new ArgumentOutOfRangeException("form", form, "not a BufferForm");
            }
            if (values == null)
            {
                throw new ArgumentNullException("values");
            }
            options = options ?? new FetchOptions();
            string exportName = FormExports[(int)form];
            int bytesPerPoint = FormBytes[(int)form];
            using (var call = Begin(exportName))
            {
                if (output.Kind != TargetKind.Out || output.Selector > 1)
                {
                    throw Kvx7Exception.Refusal(exportName, "the buffer is read per output: OUT1 or OUT2");
                }
                if (first < 1 || last > 99999 || first > last)
                {
                    throw Kvx7Exception.Refusal(exportName, "points " + first + " to " + last + " are not a range within 1 to 99999");
                }
                if (options.Chunk < 1 || options.Chunk > 99999)
                {
                    throw Kvx7Exception.Refusal(exportName, "a chunk is 1 to 99999 points");
                }
                IntPtr raw = call.Raw;
                uint total = last - first + 1;
                var outcome = new FetchResult();
                for (uint start = first; start <= last;)
                {
                    uint end = start + Math.Min(options.Chunk, last - start + 1) - 1;
                    int count = (int)(end - start + 1);
                    // A chunk is decoded whole before it is kept, so a failed one adds nothing.
                    double[] chunk = Retried(() =>
                    {
                        var data = new byte[count * bytesPerPoint];
                        long started = Stopwatch.GetTimestamp();
                        uint result = WithPinned(data, pointer =>
                        {
                            var block = new BufferDataBlock { dwStartPoint = start, dwEndPoint = end, lpBuffer = pointer };
                            switch (form)
                            {
                                case BufferForm.Normal: return NativeMethods.KVX7_GetBufferDataNormal(raw, output.Selector, ref block, bcc);
                                case BufferForm.Binary: return NativeMethods.KVX7_GetBufferBinaryData(raw, output.Selector, ref block, bcc);
                                default:
                                    uint keepDifferences = 0;  // every point rebuilt to its value
                                    return NativeMethods.KVX7_GetBufferDataRapid(raw, output.Selector, ref block, ref keepDifferences, bcc);
                            }
                        });
                        CheckExchange(result, exportName, ResultContext.Device, started);
                        var decoded = new double[count];
                        for (int i = 0; i < count; ++i)
                        {
                            int at = i * bytesPerPoint;
                            decoded[i] = form == BufferForm.Binary
                                             ? BitConverterLittleEndian(data, at) / 1e6
                                             : DecodeDecimal(data, at, form == BufferForm.Normal ? 3 : 4, exportName);
                        }
                        return decoded;
                    });
                    values.AddRange(chunk);
                    outcome.PointsRead += (uint)count;
                    // Told after every chunk; after the last one there is nothing left to cancel.
                    if (options.Progress != null && !options.Progress(outcome.PointsRead, total) && end < last)
                    {
                        outcome.Cancelled = true;
                        break;
                    }
                    start = end + 1;
                }
                return outcome;
            }
        }

        // A binary point: signed 32-bit millionths, least significant byte first, whatever the host's order.
        static int BitConverterLittleEndian(byte[] data, int at)
        {
            return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24;
        }

        // ---- Per-point limit data ----

        static readonly string[] LimitExports = { "KVX7_BufferUpperLimit1Data", "KVX7_BufferUpperLimit2Data", "KVX7_BufferLowerLimit1Data", "KVX7_BufferLowerLimit2Data" };

        static string LimitExport(LimitData which)
        {
            if (which < LimitData.UpperLimit1 || which > LimitData.LowerLimit2)
            {
                throw new ArgumentOutOfRangeException("which", which, "not a LimitData");
            }
            return LimitExports[(int)which];
        }

        static uint CallLimit(LimitData which, IntPtr raw, uint rw, ref BufferLimitBlock block, byte check)
        {
            switch (which)
            {
                case LimitData.UpperLimit1: return NativeMethods.KVX7_BufferUpperLimit1Data(raw, rw, ref block, check);
                case LimitData.UpperLimit2: return NativeMethods.KVX7_BufferUpperLimit2Data(raw, rw, ref block, check);
                case LimitData.LowerLimit1: return NativeMethods.KVX7_BufferLowerLimit1Data(raw, rw, ref block, check);
                default: return NativeMethods.KVX7_BufferLowerLimit2Data(raw, rw, ref block, check);
            }
        }

        /// <summary>Points <paramref name="first"/> to <paramref name="last"/> (1 to 96 000) of one set of limit data.</summary>
        /// <include file="Docs.xml" path="docs/limit/*"/>
        /// 
        /// <include file="Docs.xml" path="docs/lastlimit/*"/>
        /// <returns>The values of the points.</returns>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public double[] ReadLimitData(LimitData which, uint first, uint last)
        {
            string exportName = LimitExport(which);
            using (var call = Begin(exportName))
            {
                CheckLimitRange(exportName, first, last);
                IntPtr raw = call.Raw;
                int count = (int)(last - first + 1);
                return Retried(() =>
                {
                    var data = new byte[count * 11];
                    long started = Stopwatch.GetTimestamp();
                    uint result = WithPinned(data, pointer =>
                    {
                        var block = new BufferLimitBlock { dwStartPoint = first, dwEndPoint = last, lpBuffer = pointer };
                        return CallLimit(which, raw, 0, ref block, bcc);
                    });
                    CheckExchange(result, exportName, ResultContext.Device, started);
                    var values = new double[count];
                    for (int i = 0; i < count; ++i)
                    {
                        values[i] = DecodeDecimal(data, i * 11, 3, exportName);
                    }
                    return values;
                });
            }
        }

        /// <summary>Writes values to points <paramref name="first"/> onward; every value is checked
        /// (-999.999999 to 999.999999) before anything is sent.</summary>
        /// <include file="Docs.xml" path="docs/limit/*"/>
        /// <include file="Docs.xml" path="docs/limitvalues/*"/>
        /// <include file="Docs.xml" path="docs/exchange/*"/>
        public void WriteLimitData(LimitData which, uint first, double[] values)
        {
            string exportName = LimitExport(which);
            if (values == null)
            {
                throw new ArgumentNullException("values");
            }
            using (var call = Begin(exportName))
            {
                if (values.Length == 0 || values.Length > 96000)
                {
                    throw Kvx7Exception.Refusal(exportName, "1 to 96000 values are written at a time");
                }
                uint last = first + (uint)values.Length - 1;
                CheckLimitRange(exportName, first, last);
                var data = new byte[values.Length * 11];
                for (int i = 0; i < values.Length; ++i)
                {
                    byte[] text = Decimal6.FormatText(values[i]);
                    if (text == null)
                    {
                        throw Kvx7Exception.Refusal(exportName, "the value of point " + (first + i) + " is outside -999.999999 to 999.999999");
                    }
                    Buffer.BlockCopy(text, 0, data, i * 11, 11);
                }
                IntPtr raw = call.Raw;
                long started = Stopwatch.GetTimestamp();
                uint result = WithPinned(data, pointer =>
                {
                    var block = new BufferLimitBlock { dwStartPoint = first, dwEndPoint = last, lpBuffer = pointer };
                    return CallLimit(which, raw, 1, ref block, bcc);
                });
                CheckExchange(result, exportName, ResultContext.Device, started);
            }
        }

        // ---- Inner workings ----

        // One exchange (or one run of them) in progress: holds the Controller's turn, so that a call on
        // another thread waits for it, refuses a call on a closed Controller and keeps the handle alive
        // for the call. Only the operations that call an export take it; those built on them (Get, Set,
        // GetBufferStatus, ...) do not. The lock is re-entered only by a call from a progress callback.
        struct CallScope : IDisposable
        {
            readonly object turn;
            readonly ControllerHandle held;
            bool added;

            internal CallScope(Controller owner, string operation)
            {
                held = null;
                added = false;
                turn = owner.turn;
                Monitor.Enter(turn);
                try
                {
                    // Read once the turn is ours: the call waited for may have closed it.
                    held = owner.handle;
                    if (held == null)
                    {
                        throw owner.Closed(operation);
                    }
                    held.DangerousAddRef(ref added);
                }
                catch (ObjectDisposedException)
                {
                    Monitor.Exit(turn);
                    throw owner.Closed(operation);
                }
                catch
                {
                    Monitor.Exit(turn);
                    throw;
                }
            }

            internal IntPtr Raw { get { return held.DangerousGetHandle(); } }
            internal ControllerHandle Held { get { return held; } }

            public void Dispose()
            {
                if (added)
                {
                    held.DangerousRelease();
                }
                Monitor.Exit(turn);
            }
        }

        CallScope Begin(string operation) { return new CallScope(this, operation); }

        ControllerHandle State(string operation)
        {
            ControllerHandle open = handle;
            if (open == null)
            {
                throw Closed(operation);
            }
            return open;
        }

        ObjectDisposedException Closed(string operation)
        {
            return new ObjectDisposedException(typeof(Controller).FullName, operation + ": the controller " + serial + " is closed");
        }

        // A failed exchange is thrown; one that failed on the line after waiting the whole read
        // timeout was a controller that did not answer.
        void CheckExchange(uint result, string exportName, ResultContext context, long started)
        {
            if (result == NativeMethods.KVX7_OK)
            {
                return;
            }
            if (result == NativeMethods.KVX7_ERR_COMMUNICATION && context == ResultContext.Device)
            {
                // A little slack for a driver whose clock ends the wait a hair before ours would.
                double waited = (Stopwatch.GetTimestamp() - started) * 1000.0 / Stopwatch.Frequency;
                if (waited >= readTimeoutMilliseconds * 0.95)
                {
                    throw new Kvx7TimeoutException(exportName, TimeSpan.FromMilliseconds(readTimeoutMilliseconds));
                }
            }
            throw Kvx7Exception.Failure(result, exportName, context, "");
        }

        static bool LineFailure(Kvx7Exception error)
        {
            return Results.IsLineFailure(error);
        }

        // Runs one read exchange, again after a line failure while retries are left.
        T Retried<T>(Func<T> exchange)
        {
            for (int attempt = 0;; ++attempt)
            {
                try
                {
                    return exchange();
                }
                catch (Kvx7Exception error)
                {
                    if (attempt >= readRetries || !LineFailure(error))
                    {
                        throw;
                    }
                }
            }
        }

        static uint WithPinned(byte[] data, Func<IntPtr, uint> use)
        {
            GCHandle pin = GCHandle.Alloc(data, GCHandleType.Pinned);
            try
            {
                return use(pin.AddrOfPinnedObject());
            }
            finally
            {
                pin.Free();
            }
        }

        // The last name looked up and its row: a loop that reads one setting passes the same string
        // each time, which is then found without hashing it. Swapped whole, so threads see a pair.
        sealed class LookedUp
        {
            internal readonly string Name;
            internal readonly CatalogueEntry Entry;
            internal LookedUp(string name, CatalogueEntry entry) { Name = name; Entry = entry; }
        }
        LookedUp lastLookup;

        CatalogueEntry Lookup(string name)
        {
            LookedUp last = lastLookup;
            if (last != null && ReferenceEquals(last.Name, name))
            {
                return last.Entry;
            }
            if (name == null)
            {
                throw new ArgumentNullException("name");
            }
            CatalogueEntry entry = Catalogue.Find(name);
            if (entry == null)
            {
                throw Kvx7Exception.Refusal(name, "no such setting or state");
            }
            lastLookup = new LookedUp(name, entry);
            return entry;
        }

        static void CheckTarget(CatalogueEntry entry, Target target)
        {
            if (target.Kind != entry.Target || target.Selector > 1)
            {
                string wanted = entry.Target == TargetKind.Head ? "head A or B" : entry.Target == TargetKind.Out ? "OUT1 or OUT2" : "the controller as a whole";
                throw Kvx7Exception.Refusal(entry.Export, entry.Name + " is addressed at " + wanted);
            }
        }

        static void CheckLimitRange(string exportName, uint first, uint last)
        {
            if (first < 1 || last > 96000 || first > last)
            {
                throw Kvx7Exception.Refusal(exportName, "points " + first + " to " + last + " are not a range within 1 to 96000");
            }
        }

        // The value as the row's export takes it (uint, double or byte[3]), or the refusal of one that
        // does not fit the row's type or limits. Any C# number is taken where it holds the value.
        static object CheckValue(CatalogueEntry entry, object value)
        {
            switch (entry.Type)
            {
                case SettingType.Integer:
                case SettingType.Count:
                {
                    long whole;
                    switch (Numbers.Classify(value, out whole))
                    {
                        case Numbers.Shape.NotANumber:
                            throw Kvx7Exception.Refusal(entry.Export, entry.Name + " takes a whole number as " + Numbers.WholeTypes + " (" + entry.RangeText + "), not " +
                                                                      (value == null ? "null" : Numbers.TypeName(value.GetType())));
                        case Numbers.Shape.Fraction:
                        case Numbers.Shape.NotFinite:
                            throw Kvx7Exception.Refusal(entry.Export, Numbers.Text(value) + " is not a whole number: " + entry.Name + " takes " + Numbers.WholeTypes +
                                                                      " (" + entry.RangeText + ")");
                    }
                    if (whole < entry.Minimum || whole > entry.Maximum)
                    {
                        throw Kvx7Exception.Refusal(entry.Export, Numbers.Text(value) + " is outside " + entry.RangeText);
                    }
                    return (uint)whole;
                }
                case SettingType.Decimal:
                {
                    if (value == null || !Numbers.IsNumberType(value.GetType()))
                    {
                        throw Kvx7Exception.Refusal(entry.Export, entry.Name + " takes a decimal number as " + Numbers.DecimalTypes + " (" + entry.RangeText + "), not " +
                                                                  (value == null ? "null" : Numbers.TypeName(value.GetType())));
                    }
                    double number = Numbers.ToDouble(value);
                    if (double.IsNaN(number) || double.IsInfinity(number))
                    {
                        throw Kvx7Exception.Refusal(entry.Export, "a decimal number is needed, not " + number.ToString(CultureInfo.InvariantCulture));
                    }
                    if (number < entry.Minimum || number > entry.Maximum)
                    {
                        string text = Math.Abs(number) < 1e12 ? Decimal6.Format(Decimal6.ToMillionths(number)) : Numbers.Text(value);
                        throw Kvx7Exception.Refusal(entry.Export, text + " is outside " + entry.RangeText);
                    }
                    return number;
                }
                default:
                {
                    var bytes = value as byte[];
                    if (bytes == null || bytes.Length != 3)
                    {
                        throw Kvx7Exception.Refusal(entry.Export, "three bytes are needed, from, to and what (" + entry.RangeText + ")");
                    }
                    for (int i = 0; i < 3; ++i)
                    {
                        MemoryCopyPart part = entry.Parts[i];
                        if (bytes[i] < part.Minimum || bytes[i] > part.Maximum)
                        {
                            throw Kvx7Exception.Refusal(entry.Export, part.Name + " " + bytes[i] + " is outside " + part.Minimum + " to " + part.Maximum);
                        }
                    }
                    return bytes;
                }
            }
        }

        static double DecodeDecimal(byte[] text, int offset, int integerDigits, string exportName)
        {
            long? millionths = Decimal6.Parse(text, offset, integerDigits);
            if (millionths == null)
            {
                throw new Kvx7Exception(exportName, NativeMethods.KVX7_ERR_COMMUNICATION, 0, ResultContext.Device,
                                        "'" + Encoding.ASCII.GetString(text, offset, Math.Min(integerDigits + 8, text.Length - offset)) + "' is not a value");
            }
            return millionths.Value / 1e6;
        }
    }
}
