// The library's C exports for P/Invoke, declared exactly as KVX7_DLL64.h declares them.
//
// KVX7_DWORD is 32 bits on every platform (unsigned long on Windows, uint32_t elsewhere): uint.
// FT_HANDLE and other pointers to memory the caller does not read: IntPtr. A value pointer the
// export reads or writes: ref (out where it only writes). The character buffers the header sizes
// (the serial number, the two measurement texts, the memory copy's three bytes): byte[] of that
// size. The records keep the header's field names and packing.
//
// "KVX7_DLL64" loads KVX7_DLL64.dll on Windows and libKVX7_DLL64.so under Mono and .NET on
// Linux; Kvx7.dll.config maps it to the library's SONAME for hosts that have no link name.
using System;
using System.Runtime.InteropServices;

namespace Kvx7.Interop
{
    /// <summary>A run of buffered points for the three buffered data reads (packed: <c>lpBuffer</c> at offset 12).</summary>
    /// <remarks>n = dwEndPoint - dwStartPoint + 1 points; <c>lpBuffer</c> receives 11 x n bytes (normal),
    /// 4 x n (binary) or 12 x n (rapid), no terminator. <c>dwDataSize</c> is written by the rapid read only.</remarks>
    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct BufferDataBlock
    {
        /// <summary>First point, 1 to 99 999.</summary>
        public uint dwStartPoint;
        /// <summary>Last point, inclusive, not below <see cref="dwStartPoint"/>.</summary>
        public uint dwEndPoint;
        /// <summary>Rapid read: characters of the reply's data field.</summary>
        public uint dwDataSize;
        /// <summary>The caller's buffer, pinned for the call.</summary>
        public IntPtr lpBuffer;
    }

    /// <summary>A run of per-point limit values: 11 characters a point, moved unchanged both ways.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct BufferLimitBlock
    {
        /// <summary>First point, 1 to 96 000.</summary>
        public uint dwStartPoint;
        /// <summary>Last point, inclusive.</summary>
        public uint dwEndPoint;
        /// <summary>11 x (dwEndPoint - dwStartPoint + 1) bytes, pinned for the call.</summary>
        public IntPtr lpBuffer;
    }

    /// <summary>The port a maintenance request acts on.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct MaintenanceDevice
    {
        /// <summary>An open handle.</summary>
        public IntPtr ftHandle;
        /// <summary>Filled by MAINT_READ, sent by MAINT_WRITE.</summary>
        public IntPtr lpBuffer;
    }

    /// <summary>One maintenance request: the operation, its parameters and its outputs.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct MaintenanceRequest
    {
        /// <summary>One of the MAINT_ codes.</summary>
        public uint dwCommand;
        /// <summary>First parameter or output.</summary>
        public uint dwParam1;
        /// <summary>Second parameter or output.</summary>
        public uint dwParam2;
    }

    /// <summary>Every export of the library, one declaration each, as the public header declares it.</summary>
    public static class NativeMethods
    {
        /// <summary>The library's name: KVX7_DLL64.dll on Windows, libKVX7_DLL64.so on Linux.</summary>
        public const string Library = "KVX7_DLL64";

        /// <summary>The operation completed.</summary>
        public const uint KVX7_OK = 0u;
        /// <summary>The controller answered with an error reply; its code is reported by KVX7_GetLastError.</summary>
        public const uint KVX7_ERR_CONTROLLER = 4u;
        /// <summary>An argument was refused before anything was sent.</summary>
        public const uint KVX7_ERR_PARAMETER = 5u;
        /// <summary>The exchange failed on the line: short write, timeout, malformed reply, value out of limits.</summary>
        public const uint KVX7_ERR_COMMUNICATION = 6u;
        /// <summary>Storage for a request or a reply could not be obtained.</summary>
        public const uint KVX7_ERR_MEMORY = 9u;

        /// <summary>Bytes of the caller's buffer for KVX7_GetSerialNumber.</summary>
        public const uint KVX7_SERIAL_NUMBER_SIZE = 64u;

        /// <summary>The first argument of every KVX7_Maintenance call.</summary>
        public const uint KVX7_MAINTENANCE_ACCESS_CODE = 0x4B565837u;
        /// <summary>Purge: dwParam1 the mask (1 receive, 2 transmit, 3 both).</summary>
        public const uint MAINT_PURGE = 0x50020304u;
        /// <summary>Raw read: dwParam1 bytes to read, dwParam2 receives the bytes read.</summary>
        public const uint MAINT_READ = 0x52030405u;
        /// <summary>Timeouts: dwParam1 read, dwParam2 write, in milliseconds.</summary>
        public const uint MAINT_SET_TIMEOUTS = 0x54050607u;
        /// <summary>The library file's version: dwParam1 MS word, dwParam2 LS word.</summary>
        public const uint MAINT_GET_VERSION = 0x56010203u;
        /// <summary>Raw write: dwParam1 bytes to write, dwParam2 receives the bytes written.</summary>
        public const uint MAINT_WRITE = 0x57040506u;

        // BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
        // ---- Last result

        /// <summary>Last result.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='lpControllerError']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetLastError(out int lpControllerError);

        // ---- Link: discovery and connection

        /// <summary>Link: discovery and connection: attached controllers; 0 on failure.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='lpCount']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetCount(out uint lpCount);
        /// <summary>Link: discovery and connection: serial number of list entry dwIndex.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='dwIndex']"/>
        /// <include file="Interop.xml" path="interop/param[@name='szSerialNumberBuffer']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetSerialNumber(uint dwIndex, [Out] byte[] szSerialNumberBuffer);
        /// <summary>Link: discovery and connection: open by serial number.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='lpftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='szSerialNumber']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_Open(out IntPtr lpftHandle, [MarshalAs(UnmanagedType.LPStr)] string szSerialNumber);
        /// <summary>Link: discovery and connection: open by list position.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='dwIndex']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpftHandle']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OpenByIndex(uint dwIndex, out IntPtr lpftHandle);
        /// <summary>Link: discovery and connection: purge, then close.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_Close(IntPtr ftHandle);
        /// <summary>Link: discovery and connection: discard pending traffic; always KVX7_OK.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_Init(IntPtr ftHandle);
        /// <summary>Link: discovery and connection: the driver's event status word.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpStatus']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetStatus(IntPtr ftHandle, out uint lpStatus);

        // ---- Sensor head settings (dwHeadNo: 0 head A, 1 head B)

        /// <summary>Sensor head settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadSetupMode(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 31].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadFloodLightAjust(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 4].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecFloodLight(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 65535].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadAlarmDelayTimes(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 3].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadOpticalFilter(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadMeasureWorkBasis(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 3].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadDetectLevel(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 4], write only.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecCaliburation(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadLaserOff(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 1023], read only.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetLightWaveData(IntPtr ftHandle, uint dwHeadNo, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 6].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadHMeasureMode(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [100, 400].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadPeakSearchMinLevel(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [1, 512].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadEmissionAdjustmentAreaA(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [1, 512].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadEmissionAdjustmentAreaB(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [0, 3].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadMedianFilter(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [3, 510].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadMeasuringRangePointA(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings: [3, 510].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadMeasuringRangePointB(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Sensor head settings.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadCalibMeasureValueA(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Sensor head settings.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadCalibCorrectValueA(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Sensor head settings.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadCalibMeasureValueB(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Sensor head settings.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwHeadNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_HeadCalibCorrectValueB(IntPtr ftHandle, uint dwHeadNo, uint dwRW, ref double lpData, byte bBcc);

        // ---- Output settings (dwOutNo: 0 OUT1, 1 OUT2)

        /// <summary>Output settings: [0, 15].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutPattern(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 14].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutMeasureWork(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutReflectionCalc(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0.5, 2.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutReflectionRate(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutZeroSet(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutTiming(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutReset(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutHold(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 8].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutMeasureMode(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutTriggerSelect(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutOuterTriggerSelect(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutInnerTriggerEdge(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [-950.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutInnerTriggerLevel(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutInnerTriggerHis(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0, 10000000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutTriggerDelay(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 10000000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutTriggerSampleTerm(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 10000000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutCycleTriggerTerm(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutFilterSelect(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 16].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutAverageTimes(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 10].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutCutOffCycle(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [-950.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutOffsetInput(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-950.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutDecisionMax(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-950.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutDecisionMin(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutDecisionHisMax(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutDecisionHisMin(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-950.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutScalingMeasureValueA(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-10.0, 10.0], 3 dec..</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutScalingVoltageValueA(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-950.0, 950.0].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutScalingMeasureValueB(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-10.0, 10.0], 3 dec..</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutScalingVoltageValueB(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0, 4], write only.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwValue']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecAnalogScaling(IntPtr ftHandle, uint dwOutNo, uint dwRW, uint dwValue, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutAnalogOutOnAlarm(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [-10.8, 10.8], 3 dec..</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutFixedValueInput(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [-10.8, 10.8], 3 dec..</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutAnalogOutOnUnfixed(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutDegitalOutOnAlarm(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutAlarmDelayChange(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0, 5].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutDispDigit(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Output settings: [0.1, 9.999999].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_OutSpan(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref double lpData, byte bBcc);

        // ---- Measured value and state reads (dwOutNo: 0 OUT1, 1 OUT2; always read)

        /// <summary>Measured value and state reads: [-999.999999, 999.999999].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetMeasureValue(IntPtr ftHandle, uint dwOutNo, ref double lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 7].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetAlarmState(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetStrobeState(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetHighState(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetGoState(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetLowState(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetExtOut1State(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Measured value and state reads: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetExtOut2State(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);

        // ---- Both outputs in one request

        /// <summary>Both outputs in one request.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpBuffer']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_Get2OutMeasureValue(IntPtr ftHandle, [Out] byte[] lpBuffer, byte bBcc);
        /// <summary>Both outputs in one request.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpBuffer']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetOutAll(IntPtr ftHandle, [Out] byte[] lpBuffer, byte bBcc);

        // ---- Common and system settings, setting memories

        /// <summary>Common and system settings, setting memories: [0, 9].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_CmnSamplingCycle(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_CmnPreventInterference(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_CmnTerminalInputCtrl(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_CmnTerminalInputChattering(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_CmnAlarmOutChange(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 4].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_CmnOffDaley(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysMemChangePriority(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 3].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysRs232cBaudrate(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysRs232cDataLen(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysRs232cParity(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 3].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysMeasureUpdateCycle(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 15].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysConsoleStartNo(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysConsolePanelLock(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysConsoleLanguage(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysRs232cOutMode(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_SysRs232cOutType(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 15].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecMemChange(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 4].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecOutConfigCopy(IntPtr ftHandle, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: 3 bytes.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecMemCopy(IntPtr ftHandle, [In] byte[] lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 4].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecMemInitialize(IntPtr ftHandle, ref uint lpData, byte bBcc);
        /// <summary>Common and system settings, setting memories: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecMemSave(IntPtr ftHandle, ref uint lpData, byte bBcc);

        // ---- Maintenance

        /// <summary>Maintenance.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='dwAccessCode']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpDevice']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpReserved1']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpReserved2']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpRequest']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_Maintenance(uint dwAccessCode, ref MaintenanceDevice lpDevice, IntPtr lpReserved1, IntPtr lpReserved2, ref MaintenanceRequest lpRequest);

        // ---- Buffering settings and status

        /// <summary>Buffering settings and status: [0, 5].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferingMode(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 2].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferingType(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 15].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferingRate(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [1, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferStoreNum(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [1, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferSampleTriggerStoreNum(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [1, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferTriggerPoint(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 100000000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferTriggerDelay(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 8].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferEventCondition(IntPtr ftHandle, uint dwOutNo, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 1].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferSelfStop(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 1] stop/start.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_ExecBuffering(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferUpperLimit1JudgeCount(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferUpperLimit2JudgeCount(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferLowerLimit1JudgeCount(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferLowerLimit2JudgeCount(IntPtr ftHandle, uint dwRW, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 3].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetBufferState(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetBufferFinalDataPoint(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetBufferTriggerCount(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetUpperLimit1JudgeCount(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetUpperLimit2JudgeCount(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetLowerLimit1JudgeCount(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);
        /// <summary>Buffering settings and status: [0, 96000].</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpData']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetLowerLimit2JudgeCount(IntPtr ftHandle, uint dwOutNo, ref uint lpData, byte bBcc);

        // ---- Per-point limit data (points 1 to 96 000, 11 characters a point)

        /// <summary>Per-point limit data.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpLimitBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferUpperLimit1Data(IntPtr ftHandle, uint dwRW, ref BufferLimitBlock lpLimitBlock, byte bBcc);
        /// <summary>Per-point limit data.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpLimitBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferUpperLimit2Data(IntPtr ftHandle, uint dwRW, ref BufferLimitBlock lpLimitBlock, byte bBcc);
        /// <summary>Per-point limit data.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpLimitBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferLowerLimit1Data(IntPtr ftHandle, uint dwRW, ref BufferLimitBlock lpLimitBlock, byte bBcc);
        /// <summary>Per-point limit data.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwRW']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpLimitBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_BufferLowerLimit2Data(IntPtr ftHandle, uint dwRW, ref BufferLimitBlock lpLimitBlock, byte bBcc);

        // ---- Buffered data reads (points 1 to 99 999 of one output)

        /// <summary>Buffered data reads.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpDataBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetBufferDataNormal(IntPtr ftHandle, uint dwOutNo, ref BufferDataBlock lpDataBlock, byte bBcc);
        /// <summary>Buffered data reads.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpDataBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetBufferBinaryData(IntPtr ftHandle, uint dwOutNo, ref BufferDataBlock lpDataBlock, byte bBcc);
        /// <summary>Buffered data reads.</summary>
        /// <include file="Interop.xml" path="interop/param[@name='ftHandle']"/>
        /// <include file="Interop.xml" path="interop/param[@name='dwOutNo']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpDataBlock']"/>
        /// <include file="Interop.xml" path="interop/param[@name='lpKeepDiff']"/>
        /// <include file="Interop.xml" path="interop/param[@name='bBcc']"/>
        /// <include file="Interop.xml" path="interop/common/*"/>
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern uint KVX7_GetBufferDataRapid(IntPtr ftHandle, uint dwOutNo, ref BufferDataBlock lpDataBlock, ref uint lpKeepDiff, byte bBcc);
        // END generated
    }
}
