/* The simulated DMX machine: one per process, shared by the stand-in vendor libraries
 * (libdlportio.so, libUSBDMXVB.so, libdmxcrd32.so; on Windows also inpout32.dll or
 * inpoutx64.dll) and the device interposer
 * (libdmxsim_devices.so), all of which reach it through libdmxsim.so. Tests link libdmxsim.so
 * and configure and read the machine through the functions below; a plug-in that loads a
 * stand-in library by name then works on the same machine.
 *
 * Plain C, fixed-width types. Functions returning int32_t report 0 for success and -1 for a
 * refused argument unless said otherwise; DmxSimGetLastError tells why.
 *
 * The machine is created at its first use (any function here or any call of a stand-in
 * library). At that moment it applies the key file named by DMXSIM_CONFIG, if set (see
 * sim/sample.ini), and opens the file named by DMXSIM_RECORD, if set, to which every record
 * entry is appended as one text line as it happens.
 *
 * An empty machine (at start without DMXSIM_CONFIG, and after DmxSimReset) has no ISA card,
 * a parallel port at 0x378 with no interface connected (status "absent"), a USB library whose
 * identification answers 0 (no interface), neither device driver present, and the port
 * library's own driver open. */
#ifndef DMXSIM_H
#define DMXSIM_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(DMXSIM_BUILDING)
#define DMXSIM_API __declspec(dllexport)
#else
#define DMXSIM_API __declspec(dllimport)
#endif
#else
#define DMXSIM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Machine ---------------------------------------------------------------------------- */

/* Back to the empty machine; the record is cleared too. DMXSIM_CONFIG is not read again. */
DMXSIM_API void DmxSimReset(void);

/* Applies a key file (the DMXSIM_CONFIG format) to the current machine. All or nothing: a
 * file that cannot be read or has an unknown group, key or value changes nothing. */
DMXSIM_API int32_t DmxSimLoadConfig(const char* path);

/* Why the last refused call of this thread failed, NUL-terminated and cut to capacity.
 * Returns the length of the full text. */
DMXSIM_API int32_t DmxSimGetLastError(char* buffer, int32_t capacity);

/* ---- ISA cards --------------------------------------------------------------------------- */

/* Card models. Type-1 cards start their firmware when base+3 is read, the 1512C when 0 is
 * written to base+3. */
#define DMXSIM_MODEL_1512A 1
#define DMXSIM_MODEL_1512B_LC 2
#define DMXSIM_MODEL_1512B 3
#define DMXSIM_MODEL_1512C 4

/* Card identifier (memory byte 1017) after a start with an image the model does not run. */
#define DMXSIM_UNKNOWN_CARD_ID 238

/* Firmware images, numbered after their files VTHDMX12.BIN, VTHDMX16.BIN, VTHDMX17.BIN:
 * 12 the first stage for 1512A, 1512B-LC and 1512B (identifiers 128, 128, 1), 16 the second
 * stage of the 1512B (identifier 1), 17 the 1512C's image (identifier 5). */
#define DMXSIM_IMAGE_12 12
#define DMXSIM_IMAGE_16 16
#define DMXSIM_IMAGE_17 17
#define DMXSIM_IMAGE_NONE 0   /* in DmxSimCardState: never started */
#define DMXSIM_IMAGE_BAD (-1) /* in DmxSimCardState: last start found no valid image */

/* A card at base 256, 288, 320 or 352, its 64 KiB of memory zeroed. Refused for another base,
 * an unknown model or a base already taken. */
DMXSIM_API int32_t DmxSimAddIsaCard(int32_t base, int32_t model);

/* Memory cell `address` (0..65535) stops holding what is written: it reads `readsAs` for ever. */
DMXSIM_API int32_t DmxSimSetCardFaultyByte(int32_t base, int32_t address, uint8_t readsAs);

/* Identifier the card sets at every start, whatever image it holds (0..255); -1 goes back to
 * the identifier the model and image give. */
DMXSIM_API int32_t DmxSimSetCardId(int32_t base, int32_t id);

/* Copies `count` bytes of card memory from `address` as the data port would read them.
 * Returns the number copied, or -1 (no card, range beyond 65535). */
DMXSIM_API int32_t DmxSimReadCardMemory(int32_t base, int32_t address, uint8_t* buffer,
                                        int32_t count);

typedef struct DmxSimCardState {
  int32_t model;
  int32_t starts;       /* firmware starts so far */
  int32_t image;        /* image found at the last start: DMXSIM_IMAGE_* */
  int32_t id;           /* identifier set at the last start, -1 before the first */
  int32_t addressLatch; /* address held by base+0 (low) and base+1 (high) */
  int32_t control;      /* last value written to base+3 */
} DmxSimCardState;

DMXSIM_API int32_t DmxSimGetCardState(int32_t base, DmxSimCardState* state);

/* ---- Firmware images --------------------------------------------------------------------- */

/* The bytes of image 12, 16 or 17: returns its length (-1 for another number) and copies it
 * when capacity allows. Format: "DMXSIMOS", the image number, the length (16 bits, low byte
 * first), a check byte making all bytes sum to 0 modulo 256, then a fill pattern. */
DMXSIM_API int32_t DmxSimMakeFirmwareImage(int32_t image, uint8_t* buffer, int32_t capacity);

/* Writes VTHDMX12.BIN, VTHDMX16.BIN and VTHDMX17.BIN into an existing folder. */
DMXSIM_API int32_t DmxSimWriteFirmwareFiles(const char* folder);

/* ---- Parallel port with the DMXPCP interface ---------------------------------------------- */

/* Status behaviour (base+1). READY reads 0xD0 after the first busyPolls reads, which read
 * 0x50 (busy); BUSY always reads 0x50; ABSENT reads 0x00 and no interface takes bytes. */
#define DMXSIM_PARALLEL_READY 1
#define DMXSIM_PARALLEL_BUSY 2
#define DMXSIM_PARALLEL_ABSENT 3
#define DMXSIM_PARALLEL_FIXED 4 /* in DmxSimParallelState: DmxSimSetParallelStatusByte */

/* Base of the port's three registers (default 0x378); refused when it overlaps a card. */
DMXSIM_API int32_t DmxSimSetParallelBase(int32_t base);
DMXSIM_API int32_t DmxSimSetParallelStatus(int32_t mode, int32_t busyPolls);
/* base+1 reads `status` for ever; an interface is connected unless bits 6 and 4 are clear. */
DMXSIM_API void DmxSimSetParallelStatusByte(uint8_t status);
/* The control register's present value (base+2 reads what was last written; 0 at start). */
DMXSIM_API void DmxSimSetParallelControl(uint8_t control);

/* A connected interface takes the data latch (base+0) when control bit 0 (the inverted
 * strobe line) goes from 1 to 0, the end of the strobe pulse. Taken bytes are decoded as
 * ESC commands: "I" = 27 73, "C" = 27 67 a b, "Z" = 27 90, "d" = 27 100 index level (sets
 * level[index]). Any other letter after ESC is kept as a command without arguments; a byte
 * outside a command is kept only among the bytes. Like the record, the bytes and commands
 * kept are the latest 1048576; the counts in DmxSimParallelState count them all. */
typedef struct DmxSimParallelCommand {
  uint8_t letter; /* 'I', 'C', 'Z', 'd' or what followed ESC */
  uint8_t argumentCount;
  uint8_t arguments[2];
} DmxSimParallelCommand;

typedef struct DmxSimParallelState {
  int32_t base;
  int32_t mode;        /* DMXSIM_PARALLEL_* */
  int32_t statusReads; /* reads of base+1 */
  int32_t bytes;       /* bytes taken */
  int32_t commands;    /* complete commands decoded */
  uint8_t levels[256]; /* set by "d", zero at start */
} DmxSimParallelState;

DMXSIM_API void DmxSimGetParallelState(DmxSimParallelState* state);
DMXSIM_API int32_t DmxSimGetParallelCommand(int32_t index, DmxSimParallelCommand* command);
/* Copies up to capacity of the bytes taken, in order; returns how many were taken in all. */
DMXSIM_API int32_t DmxSimGetParallelBytes(uint8_t* buffer, int32_t capacity);

/* ---- Port library with a driver of its own (inpout32.dll, inpoutx64.dll) ---------------- */

/* The same two port functions as the other port library, and IsInpOutDriverOpen. While its
 * driver is not open (as before the driver is installed), the query answers 0, port reads give
 * 0 and writes are dropped: those accesses are recorded (DMXSIM_ENTRY_LOST_PORT_READ and
 * _WRITE) and counted, but never reach the port space. The driver is open after a reset. */
DMXSIM_API void DmxSimSetInpOutDriverOpen(int32_t open);

typedef struct DmxSimInpOutState {
  int32_t driverOpen;
  int32_t queries;      /* calls of IsInpOutDriverOpen */
  int32_t lostAccesses; /* port reads and writes while the driver was not open */
} DmxSimInpOutState;

DMXSIM_API void DmxSimGetInpOutState(DmxSimInpOutState* state);

/* ---- USB interface (libUSBDMXVB.so) ----------------------------------------------------- */

/* What command 1 answers: 1 USBDMX1, 11 USBDMX2, 3 another model, anything else none. */
DMXSIM_API void DmxSimSetUsbIdentification(int32_t identification);

/* Command 1 answers the identification, every other command 0. Command 2 stops the
 * interface, 3 starts it, 4 takes min(parameter, 512) bytes of the buffer as the frame,
 * 5 is the keep-alive. */
typedef struct DmxSimUsbState {
  int32_t identification;
  int32_t started;    /* 1 after command 3, 0 after command 2 */
  int32_t commands;   /* calls of any command */
  int32_t closes;     /* command 2 */
  int32_t frames;     /* command 4 */
  int32_t keepAlives; /* command 5 */
  int32_t lastFrameLength;
  uint8_t lastFrame[512];
} DmxSimUsbState;

DMXSIM_API void DmxSimGetUsbState(DmxSimUsbState* state);

/* ---- PC-card / PCI library (libdmxcrd32.so) ---------------------------------------------- */

#define DMXSIM_FUNCTION_DMXINIT 1
#define DMXSIM_FUNCTION_DMXDRIVE 2
#define DMXSIM_FUNCTION_DMXDRIVE2 3
#define DMXSIM_FUNCTION_DMXSEND 4
#define DMXSIM_FUNCTION_DAS_HARD_COMMAND 5

typedef struct DmxSimLibraryState {
  int32_t inits;
  int32_t drives;
  int32_t drive2s;
  int32_t sends;
  int32_t lastInit[3]; /* the three values of the last call */
  int32_t lastDrive[3];
  int32_t lastDrive2[3];
  int32_t lastSendAddress;
  int32_t lastFrame[512]; /* levels of the last DMXSEND, channel 1 first */
} DmxSimLibraryState;

DMXSIM_API void DmxSimGetLibraryState(DmxSimLibraryState* state);

/* ---- Device drivers /dev/dmxcard (type 4) and /dev/dmxpci (type 5) ------------------------ */

#define DMXSIM_DEVICE_PCCARD 4 /* request code 1 */
#define DMXSIM_DEVICE_PCI 5    /* request code 0x9C406800 */

/* Whether the device opens, whether its request succeeds, and the two answer words it
 * writes into the output area (only as far as the declared output length reaches). A type-4
 * driver that identifies its card answers the address value in word 0, one that does not
 * answers 0x12341234; a type-5 driver answers 0x12341235 in word 0 when it does not, and the
 * address value in word 1. Refused for another device number. After a reset both drivers are
 * absent, their requests succeed and their words are the not-identified markers. */
DMXSIM_API int32_t DmxSimSetDevice(int32_t device, int32_t present, int32_t requestSucceeds,
                                   int32_t word0, int32_t word1);

typedef struct DmxSimDeviceState {
  int32_t present;
  int32_t requestSucceeds;
  int32_t words[2];
  int32_t opens;       /* successful opens */
  int32_t failedOpens; /* opens while absent */
  int32_t requests;    /* requests of any outcome */
  int32_t closes;
  int32_t openHandles; /* opened and not yet closed */
} DmxSimDeviceState;

DMXSIM_API int32_t DmxSimGetDeviceState(int32_t device, DmxSimDeviceState* state);

/* ---- Record ----------------------------------------------------------------------------- */

#define DMXSIM_ENTRY_PORT_READ 1  /* address = port, values[0] = value read */
#define DMXSIM_ENTRY_PORT_WRITE 2 /* address = port, values[0] = value written */
#define DMXSIM_ENTRY_USB                                 \
  3 /* values = command, parameter, result, first buffer \
       byte (-1 without buffer) */
#define DMXSIM_ENTRY_LIBRARY                                                              \
  4                                /* function = DMXSIM_FUNCTION_DMX*; values[0..2] = the \
                                      three values; DMXSEND: address, levels of channels  \
                                      1 and 2 */
#define DMXSIM_ENTRY_DEVICE_OPEN 5 /* function = device; values[0] = handle or -1 */
#define DMXSIM_ENTRY_DEVICE_REQUEST                                                             \
  6                                      /* function = device; address = request code; values = \
                                            handle, input length, output length, 0 or -1 */
#define DMXSIM_ENTRY_DEVICE_CLOSE 7      /* function = device; values[0] = handle */
#define DMXSIM_ENTRY_PORT_DRIVER_QUERY 8 /* IsInpOutDriverOpen; values[0] = the answer */
#define DMXSIM_ENTRY_LOST_PORT_READ 9    /* as PORT_READ, the driver not open */
#define DMXSIM_ENTRY_LOST_PORT_WRITE 10  /* as PORT_WRITE, the driver not open */

typedef struct DmxSimEntry {
  int32_t kind; /* DMXSIM_ENTRY_* */
  int32_t function;
  uint32_t address;
  int32_t values[4];
} DmxSimEntry;

/* Entries in order of the accesses and calls, oldest first. The record keeps the latest
 * 1048576 entries; older ones are dropped (counted by DmxSimGetRecordDropped). */
DMXSIM_API int32_t DmxSimGetRecordCount(void);
DMXSIM_API int32_t DmxSimGetRecordEntry(int32_t index, DmxSimEntry* entry);
/* The entry as one line of text without line end, NUL-terminated and cut to capacity.
 * Returns the length of the full text, or -1 for an index out of range. */
DMXSIM_API int32_t DmxSimFormatRecordEntry(int32_t index, char* buffer, int32_t capacity);
DMXSIM_API int64_t DmxSimGetRecordDropped(void);
DMXSIM_API void DmxSimClearRecord(void);

/* ---- The buses, as the stand-in libraries reach the machine ------------------------------ */

/* A port nobody decodes reads 0xFF and ignores writes. Each access is recorded. */
DMXSIM_API uint8_t DmxSimReadPort(uint32_t port);
DMXSIM_API void DmxSimWritePort(uint32_t port, uint8_t value);
/* The same through the library with a driver of its own, and that library's query. */
DMXSIM_API uint8_t DmxSimInpOutReadPort(uint32_t port);
DMXSIM_API void DmxSimInpOutWritePort(uint32_t port, uint8_t value);
DMXSIM_API int32_t DmxSimInpOutDriverQuery(void);
DMXSIM_API int32_t DmxSimRunUsbCommand(int32_t command, int32_t parameter, const uint8_t* buffer);
/* DMXINIT, DMXDRIVE, DMXDRIVE2 with their three values. */
DMXSIM_API void DmxSimCallLibrary(int32_t function, int32_t cardAddress, int32_t a, int32_t b);
/* DMXSEND: 512 levels, channel 1 first. */
DMXSIM_API void DmxSimSendLibraryFrame(int32_t cardAddress, const int32_t* levels);
/* The interposer's half of open/ioctl/close on a device; `handle` is the descriptor it
 * allocated. Open returns 0, or -1 when the device is absent. A request returns 0 with the
 * answer in `output` and the byte count in *bytesReturned, or -1 when it fails. */
DMXSIM_API int32_t DmxSimOpenDevice(int32_t device, int32_t handle);
DMXSIM_API int32_t DmxSimRequestDevice(int32_t device, int32_t handle, uint32_t code,
                                       const void* input, uint32_t inputLength, void* output,
                                       uint32_t outputLength, uint32_t* bytesReturned);
DMXSIM_API void DmxSimCloseDevice(int32_t device, int32_t handle);

#ifdef __cplusplus
}
#endif

#endif /* DMXSIM_H */
