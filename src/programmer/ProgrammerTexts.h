#pragma once
// The programming window's texts and the programmer's messages that the
// numbered AVR message table has no entry for, English and Russian
// (Windows-1251, like every core text).

#include <cstdint>
#include <string>

enum TProgrammerText : int {
    ptPortError,       // a port error that ends a run or a reset
    ptPortUnavailable, // the port could not be opened or claimed; its reason follows
    ptDone,            // a run that succeeded; the counts follow
    ptWordOne,         // the counts' nouns by the number's plural form
    ptWordFew,
    ptWordMany,
    ptByteOne,
    ptByteFew,
    ptByteMany,
    ptLocksNotVerified, // after the lock line: the chip can not read them back
    ptPowerCycle,       // after the fuse line: the chip shows them after a power cycle
    ptCancelled,
    ptFailed,          // a run that failed; the reason follows
    ptFuseReadFailed,
    ptFuseConfirm,     // changing a fuse bit that ends serial programming; the name follows
    ptFuseConfirmTail,
    ptFusesNotRead,    // a fuse write asked for with the boxes never read from the chip
    ptNoAnswer,        // the echo or the signature shows no chip, or one out of step
    ptSignature,       // the signature bytes follow
    ptChoosePort,      // after the port's reason: how to choose another
    // The window.
    ptOperations, ptLockBitsTab, ptOptions, ptConnect, ptFuseBitsTab,
    ptStart, ptSkip, ptCancel,
    ptCheckDevice, ptChipErase, ptWritePgm, ptWriteEEPROM, ptWriteLockBits, ptWriteFuseBits,
    ptLockBitsLabel, ptInvertedSignals, ptLowerSpeed, ptParallelPort,
    ptProgress, ptProgrammingChip, ptProgrammingWithMonitor,
    ptNoMemoryLock, ptFurtherProgramming, ptFurtherProgrammingAndVerify,
    ptBootLock0, ptBootLock1,
    ptNoRestrictions, ptNoSPMUpdate, ptLPMSPMProhibited, ptNoRead,
    // A run's outcome, a line each for the fuse and the lock bits: not
    // written, or written with the names of the bits programmed (or
    // ptNone) following.
    ptFusesNotWritten, ptFusesWritten, ptFusesWrittenUnverified,
    ptLocksNotWritten, ptLocksWritten, ptLocksWrittenUnverified, ptNone,
    // The start-up box without a port; the port's reason and ptChoosePort
    // follow on the next line.
    ptCanNotOpenPortDriver,
    // The read-back after the last write found a difference: the memory
    // and its address, what it reads and what the image has follow.
    ptVerifyProgram, ptVerifyEEPROM, ptVerifyReads, ptVerifyImage,
    // The signature 00 01 02 of a chip in lock mode 3.
    ptLockedSignature,
    ptCount
};

// language: 'R' Russian, anything else English.
const std::string& ProgrammerText(TProgrammerText id, char language);

// The number and its noun in the plural form the number takes: one is
// ptWordOne or ptByteOne, the next two ids the few and many forms
// (Russian: 1, 21, 31 ... one; 2-4, 22-24 ... few; 0, 5-20, 25-30 ... many).
std::string CountText(std::int64_t n, TProgrammerText one, char language);
