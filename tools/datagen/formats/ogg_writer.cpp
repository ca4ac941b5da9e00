/*
 * Encodes float samples with libvorbis and collects the resulting Ogg pages in a byte buffer.
 * Settings come first, then the analysis state, the three header packets, the audio in chunks and
 * the end mark. Samples become blocks, blocks become packets, and packets become pages, and
 * Encoder holds the library state for all of it.
 */
#include "tools/datagen/formats/ogg_writer.hpp"

#include <algorithm>

#include <vorbis/vorbisenc.h>

namespace DataGen {

namespace {

void AppendPage(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The encoder's state, released in reverse order of creation.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once dsp, block and stream are initialised. When the settings are refused, the
    // destructor must leave those three alone and clear only info and comment.
    bool analysing = false;

    Encoder()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder()
    {
        if (analysing) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

}  // namespace

bool EncodeOggVorbis(const std::vector<float>& samples, int channels, int sampleRate, float quality,
                     int serial, Bytes& out)
{
    out.clear();
    if (channels < 1 || channels > 2)
        return false;
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, channels, sampleRate, quality) != 0)
        return false;
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    ogg_stream_init(&enc.stream, serial);
    enc.analysing = true;

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &codebooks);
    // Vorbis requires the headers in this order, ahead of any audio packet.
    ogg_stream_packetin(&enc.stream, &identification);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    ogg_page page;
    // The headers end on a page of their own, so audio starts on a new page.
    while (ogg_stream_flush(&enc.stream, &page) != 0)
        AppendPage(out, page);

    // Counts samples per channel; an incomplete last stereo pair is dropped, so 2049 samples make
    // 1024 frames.
    const long frames = long(samples.size()) / channels;
    constexpr long kChunk = 1024;
    bool ended = false;
    // With 2500 frames the passes take 1024, 1024 and 452, and a fourth finds none left and
    // signals the end. Empty input signals it on the first pass.
    for (long start = 0; !ended;) {
        long count = std::min(kChunk, frames - start);
        if (count > 0) {
            // The encoder wants one array per channel, so interleaved input is split: in stereo,
            // frame 1024 of channel 1 is sample 2049.
            float** buffer = vorbis_analysis_buffer(&enc.dsp, int(count));
            for (long i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[size_t((start + i) * channels + c)];
            vorbis_analysis_wrote(&enc.dsp, int(count));
            start += count;
        } else {
            vorbis_analysis_wrote(&enc.dsp, 0);  // end of stream
        }
        // One chunk may complete no block or several, so every stage is drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // Also guarantees that the loop stops if no page carrying the end mark came out above.
        if (count <= 0 && !ended) {
            // The last packet is out; put whatever is left on a final page.
            while (ogg_stream_flush(&enc.stream, &page) != 0)
                AppendPage(out, page);
            ended = true;
        }
    }
    return true;
}

}  // namespace DataGen
