#pragma once
// The programming window's texts and the programmer's messages that the
// numbered AVR message table has no entry for, English and Russian
// (Windows-1251, like every core text).

#include <string>

enum TProgrammerText : int {
    ptPortError,       // a port error that ends a run or a reset
    ptPortUnavailable, // the port could not be opened or claimed; its reason follows
    ptDone,            // a run that succeeded; the counts follow
    ptWordsWritten,
    ptBytesWritten,
    ptCancelled,
    ptFailed,          // a run that failed; the reason follows
    ptFuseReadFailed,
    ptFuseConfirm,     // changing a fuse bit that ends serial programming; the name follows
    ptFuseConfirmTail,
    // The window.
    ptOperations, ptLockBitsTab, ptOptions, ptConnect, ptFuseBitsTab,
    ptStart, ptSkip, ptCancel,
    ptCheckDevice, ptChipErase, ptWritePgm, ptWriteEEPROM, ptWriteLockBits, ptWriteFuseBits,
    ptLockBitsLabel, ptInvertedSignals, ptLowerSpeed, ptParallelPort,
    ptProgress, ptProgrammingChip, ptProgrammingWithMonitor,
    ptNoMemoryLock, ptFurtherProgramming, ptFurtherProgrammingAndVerify,
    ptBootLock0, ptBootLock1,
    ptNoRestrictions, ptNoSPMUpdate, ptLPMSPMProhibited, ptNoRead,
    ptCount
};

// language: 'R' Russian, anything else English.
const std::string& ProgrammerText(TProgrammerText id, char language);
