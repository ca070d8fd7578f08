#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace ConversionEngine
{

// How a folder treats the letter case of names, as its drive really
// behaves: ext4 keeps "A.wav" and "a.wav" apart; FAT, exFAT and case-folding
// folders take them for one name. Some drivers of the latter (exFAT through
// FUSE) even give each spelling of a name its own inode number, so there
// only the names tell that two paths lead to one file.
enum class CaseRule {
    exact, // each spelling is a name of its own
    ignored, // another spelling finds the same entry, under its inode number
    ignoredInodePerSpelling, // another spelling finds it under another inode number
};

// The rule of `folder`, learnt from the drive by looking up another
// spelling of `name`, an entry of the folder. None when that cannot tell:
// the name has no letters, or nothing of that name is there. Remembered
// while a CaseRuleMemory lives.
std::optional<CaseRule> caseRuleOf(const QString& folder, const QString& name);
// The same, learnt from any name the folder holds: for names not there yet.
std::optional<CaseRule> caseRuleOf(const QString& folder);

// Whether the drive `device`, which holds the file `path` leads to, gives
// each spelling of a name its own inode number: learnt from the first folder
// on the way to that file whose rule the drive tells. Remembered per drive
// while a CaseRuleMemory lives.
bool givesInodePerSpelling(dev_t device, const QString& path);

// Whether the two names are spellings of one name where case is ignored.
bool sameNameIgnoringCase(const QString& first, const QString& second);

// While one lives, each folder's and each drive's rule is looked up once and
// then remembered: a batch holds one, so that the rule costs a look per
// folder, not per file. Without one, every question looks again (a drive
// can be exchanged between two batches). Any thread; they may overlap.
class CaseRuleMemory
{
public:
    CaseRuleMemory();
    ~CaseRuleMemory();
    CaseRuleMemory(const CaseRuleMemory&) = delete;
    CaseRuleMemory& operator=(const CaseRuleMemory&) = delete;
};

} // namespace ConversionEngine
