#pragma once

#include <vector>

namespace platform::media::heaac
{

// Inverts what the decoder's gain stage does with an envelope, so that the
// output of each band gets the energy measured in the original.
//
// Per QMF band of an envelope band with energy E and noise floor Q the
// decoder outputs the copy at E/(1 + Q) plus noise whose QMF share E·Q/(1 + Q)
// reaches the output at half power. In a band with a synthetic sinusoid the
// sinusoid gets E/(1 + Q) in the band's middle QMF band and the copy
// E·Q/(1 + Q) in every QMF band. Per limiter band the decoder then boosts all
// gains (by at most 4 dB) until the QMF shares add up to the transmitted
// energies, which matters wherever a sinusoid carries a whole band.
class SbrDecoderModel
{
public:
    // `borders`: the envelope bands (f_high or f_low); `limiter`: limiter band
    // borders.
    SbrDecoderModel(std::vector<int> borders, std::vector<int> limiter);

    // `target`: mean energy per QMF sample measured in each band;
    // `noiseFloor`: Q sent for each band; `sinusoid`: bands with a synthetic
    // sinusoid (empty: none). Returns the energies to send.
    std::vector<double> energiesToSend(const std::vector<double>& target,
        const std::vector<double>& noiseFloor, const std::vector<bool>& sinusoid) const;

private:
    std::vector<int> borders_;
    std::vector<int> limiter_;
};

} // namespace platform::media::heaac
