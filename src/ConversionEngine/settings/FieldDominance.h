#pragma once

#include "ConversionEngine/settings/RawValue.h"

#include <QString>

namespace ConversionEngine
{

// The field order of interlaced video; raw values 0, 1, 2.
enum class FieldDominance { progressive, topFieldFirst, bottomFieldFirst };

template <> struct RawValues<FieldDominance> {
    static constexpr std::array table {
        RawEntry<FieldDominance, int> { FieldDominance::progressive, 0 },
        RawEntry<FieldDominance, int> { FieldDominance::topFieldFirst, 1 },
        RawEntry<FieldDominance, int> { FieldDominance::bottomFieldFirst, 2 },
    };
};

QString displayName(FieldDominance dominance);
// "Progressive", "TFF", "BFF".
QString shortName(FieldDominance dominance);
QString description(FieldDominance dominance);
// The symbol-image name ("tv", "arrow.up.tv", "arrow.down.tv"); views map it to an icon.
QString iconName(FieldDominance dominance);

} // namespace ConversionEngine
