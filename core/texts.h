// Every text the program prints, in one table and two languages: Russian, the original
// program's texts as CP866 bytes, and English (ASCII), chosen by the user's locale.
#pragma once

#include <span>

#include "platform/language.h"

// The rows of the table. The first 28 are the numbered texts of FatalError, in the order of
// their numbers.
enum TextId : int {
    errUnknown,
    errBadCommand,
    errTooManyFileWords,
    errNoArchiveName,
    errNoFileName,
    errArchiveNotFound,
    errCannotRenameArchive,
    errCannotCreateTemp,
    errSameNameOtherPath,
    errTooManyFiles,
    errLongName,
    errFileNotFound,
    errCannotCreateFile,
    errCannotRead,
    errCannotWrite,
    errOutOfMemory,
    errBadSwitch,
    errCtrlBreak,
    textPatternUnmatched,
    textCopyFailed,
    textExtensionQuestion,
    textOverwriteQuestion,
    textMakeDirectoryQuestion,
    errCannotMakeDirectory,
    errCrc,
    errReadOnly,
    errCannotCreateArchive,
    errTargetDiskFull,
    fatalErrorCount,

    // Start-up and the usage screen, whose command lines come from the command table.
    textBanner = fatalErrorCount,
    textWordWithoutCp866Form,
    textUsageHead,
    textUsageTail,
    textUsageAdd,
    textUsageUpdate,
    textUsageFreshen,
    textUsageMove,
    textUsageDelete,
    textUsageExtract,
    textUsagePrint,
    textUsageList,
    textUsageSelfExtractor,
    textUsageTest,
    textUsageLongOptions,
    // A question that the end of input answered.
    textNoAnswer,
    // Files left out of a collection or a directory search.
    textSkippedNoCp866Form,
    textSkippedSeparatorInName,
    textSkippedCaseClash,
    textSkippedNameTooLong,
    textSkippedFileTooLarge,
    textSkippedNotAFile,
    textSkippedDanglingLink,
    textSkippedPermissionDenied,
    // Files that changed while they were read; files that m left on disk, and why.
    textChangedWhileRead,
    textShrankWhileRead,
    textKeptChanged,
    textKeptReadOnly,
    textKeptPermissionDenied,
    textKeptDeleteFailed,
    // The leading part of a path, up to its last "..", left out of the stored names.
    textPrefixRemoved,
    // Add, update, freshen and move.
    textCreatingArchive,
    textRewritingArchive,
    textFreshening,
    textFreezing,
    textFrozen,
    // Extract, test and print.
    textExtractingFrom,
    textExtractingFromHeading,
    textMelting,
    textMelted,
    textTesting,
    textTested,
    textCrcFailed,
    textSkippedExisting,
    textSkippedUnsafeName,
    textSkippedUnknownMethod,
    textSkippedNoCrc,
    textSkippedCannotCreate,
    textDamagedKeptBeside,
    // Delete.
    textDeleting,
    // List.
    textListingHeading,
    textListingColumns,
    textListingNoFile,
    textListingTotals,
    textListingWideTotals,
    // The archive rewrite.
    textCopyingToArchive,
    textCannotRemoveOldArchive,
    textCannotRemoveTemp,
    textArchiveNotReadToEnd,
    textArchiveDamagedAt,
    textSkippedRange,
    textRepairingArchive,
    textLeftOutOfRepair,
    textTempLeftBehind,
    textUpdateRunning,
    textWaitingForUpdate,
    textLeftByInterruptedUpdate,
    textLeftoversInTheWay,
    // The self-extracting builder.
    textMakingSelfExtractor,
    textConverting,
    textMethodNotSupported,
    textCreated,
    textKeywordTooLong,
    textKeywordLikeHeader,
    textNotDosName,
    textTooLargeForSmallForm,
    textIdCount
};

// The original program printed the text, or this host added it (a notice or a refusal that
// the original did not need).
enum class TextOrigin { original, host };

struct TextRow {
    TextId id;
    TextOrigin origin;
    const char* russian;  // CP866 bytes
    const char* english;  // ASCII: the same conversions (%s, %3u, ...) and line ends
};

// The whole table, a row for every id in the order of the ids.
std::span<const TextRow> textTable();
// A text in the language of this run (platform::messageLanguage), or in the one given.
const char* textOf(TextId id);
const char* textOf(TextId id, platform::Language language);
