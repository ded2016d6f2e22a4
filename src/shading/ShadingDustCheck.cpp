/*
 * Measures how far each white coefficient stands from its median and reports the pixels that reach
 * a threshold. CheckShadingDust has to run first: it resets and fills the result, channel by
 * channel. DustInfoText formats that result without computing any deviation again, and
 * WriteDustInfoFile stores the text, showing a message if the file cannot be opened or written.
 */
#include "shading/ShadingDustCheck.h"

#include <cstdio>
#include <cstdlib>

#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/ui/MessageService.h"

namespace {

// A read past the end of a short or missing array gives 0; for a median this makes DustDeviation
// return 0.
int At(std::span<const WORD> values, int i) {
    return static_cast<size_t>(i) < values.size() ? static_cast<int>(values[static_cast<size_t>(i)]) : 0;
}

constexpr const char* kChannelPrefix[kDustChannels] = {
    "[Front:Red   Pix:", "[Front:Green Pix:", "[Front:Blue  Pix:",
    "[Back :Red   Pix:", "[Back :Green Pix:", "[Back :Blue  Pix:",
};

}  // namespace

int DustDeviation(int coefficient, int median) {
    if (median == 0) return 0;
    // Coefficients reach 65535: the product stays far inside an int.
    return (coefficient - median) * 100 / median;
}

void CheckShadingDust(const ShadingDustInput& coefficients, const ShadingDustInput& medians, int pixels,
                      int threshold, ShadingDustResult& result) {
    // A negative count must become 0 before the casts to size_t below, where it would turn into a
    // huge size.
    const int n = pixels > 0 ? pixels : 0;
    // The result may still hold an earlier check, so everything is reset; 50 is the graph's value
    // for deviation 0.
    for (ShadingDustChannel& channel : result) {
        channel.coefficient.assign(static_cast<size_t>(n), 0);
        channel.median.assign(static_cast<size_t>(n), 0);
        channel.dustGraph.assign(static_cast<size_t>(n), 50);
        channel.maxDeviation = 0;
        channel.maxPixel = 0;
        channel.dustCount = 0;
        channel.dustPixels.clear();
        channel.dustDeviations.clear();
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < kDustChannels; ++k) {
            ShadingDustChannel& channel = result[static_cast<size_t>(k)];
            const int c = At(coefficients[static_cast<size_t>(k)], i);
            const int m = At(medians[static_cast<size_t>(k)], i);
            const int d = DustDeviation(c, m);
            // Sizes are compared without sign, but the signed value is kept: after -12, a later 12
            // does not replace it.
            if (std::abs(d) > std::abs(channel.maxDeviation)) {
                channel.maxDeviation = d;
                channel.maxPixel = i + 1;
            }
            // The deviation is already truncated here: 1099 against a median of 1000 gives 9 and
            // misses a threshold of 10.
            if (std::abs(d) >= threshold) {
                ++channel.dustCount;
                channel.dustPixels.push_back(i);
                channel.dustDeviations.push_back(d);
            }
            const size_t at = static_cast<size_t>(i);
            channel.coefficient[at] = c;
            channel.median[at] = m;
            // Deviation -100, the lowest possible, gives 0 and +100 gives 100; larger deviations
            // go above 100, as nothing limits them.
            channel.dustGraph[at] = d / 2 + 50;
        }
    }
}

std::string DustInfoText(const ShadingDustResult& result, int medianWidth, int threshold) {
    char line[160];
    std::snprintf(line, sizeof line, "median width = %d\r\n", medianWidth);
    std::string text = line;
    std::snprintf(line, sizeof line, "threshold = %d %%\r\n", threshold);
    text += line;
    for (int k = 0; k < kDustChannels; ++k) {
        const ShadingDustChannel& channel = result[static_cast<size_t>(k)];
        for (size_t j = 0; j < channel.dustPixels.size() && j < channel.dustDeviations.size(); ++j) {
            const int i = channel.dustPixels[j];
            const size_t at = static_cast<size_t>(i);
            const int c = at < channel.coefficient.size() ? channel.coefficient[at] : 0;
            const int m = at < channel.median.size() ? channel.median[at] : 0;
            // Coefficient 880 against median 1000 at index 7 prints "Pix:0008 Dust:-012 White
            // Coff:0880 Median:1000]".
            std::snprintf(line, sizeof line, "%s%04d Dust:%04d White Coff:%04d Median:%04d]\r\n", kChannelPrefix[k],
                          i + 1, channel.dustDeviations[j], c, m);
            text += line;
        }
    }
    return text;
}

BOOL WriteDustInfoFile(const std::string& path, const ShadingDustResult& result, int medianWidth, int threshold) {
    auto show = [](const CException& e) {
        char text[256];
        if (!e.GetErrorMessage(text, sizeof text)) std::snprintf(text, sizeof text, "File error");
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    };
    const std::string text = DustInfoText(result, medianWidth, threshold);
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary,
                   &openError)) {
        show(openError);
        return FALSE;
    }
    try {
        file.Write(text.data(), static_cast<UINT>(text.size()));
        // Close stays inside the try so that a CFileException it throws is reported like one from
        // Write.
        file.Close();
    } catch (const CFileException& e) {
        file.Abort();
        show(e);
        return FALSE;
    }
    return TRUE;
}
