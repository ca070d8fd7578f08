#pragma once

namespace ConversionEngine
{

// A second-order IIR section in transposed direct form II, in 32-bit float.
// The arithmetic order below is part of the measurement's reproducibility:
// the project builds with -ffp-contract=off, so no operation is fused.
struct Biquad {
    // Coefficients as designed, in double precision, normalised so that a0 = 1.
    struct Design {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    // Coefficients as the filter runs them.
    struct Coefficients {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

        static Coefficients from(const Design& d)
        {
            return { static_cast<float>(d.b0), static_cast<float>(d.b1), static_cast<float>(d.b2),
                static_cast<float>(d.a1), static_cast<float>(d.a2) };
        }
    };

    Coefficients coeffs;
    float z1 = 0;
    float z2 = 0;

    float process(float x)
    {
        const float y = coeffs.b0 * x + z1;
        z1 = z2 + (coeffs.b1 * x - coeffs.a1 * y);
        z2 = coeffs.b2 * x - coeffs.a2 * y;
        return y;
    }
};

} // namespace ConversionEngine
