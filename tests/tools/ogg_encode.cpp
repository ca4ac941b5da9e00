// Test helper: writes an Ogg Vorbis file of a sine tone with the reference
// encoder. It runs as a process of its own because the reference decoder
// library and the integer decoder the program links export the same names.
//
//   ogg_encode <out.ogg> <channels> <rate> <frames> <frequency> <amplitude 0..1> [serial]
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Turns a computed sine wave into Vorbis packets, packs those into Ogg pages and writes each page
// as its header followed by its body. Samples go through the encoder in blocks: analysis buffer,
// block, bitrate stage, packet, stream, page. The three header packets must enter the stream
// before the audio. A failed write clears a success flag that lasts to the end of the run and
// decides the exit code.
bool WritePage(FILE* out, const ogg_page& page)
{
    return fwrite(page.header, 1, size_t(page.header_len), out) == size_t(page.header_len) &&
           fwrite(page.body, 1, size_t(page.body_len), out) == size_t(page.body_len);
}

}  // namespace

const char kUsage[] = "usage: ogg_encode out channels rate frames frequency amplitude [serial]\n"
                      "Writes a sine tone as an Ogg Vorbis file (a test helper). --help, -h: this text.\n";

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc != 7 && argc != 8) {
        fputs(kUsage, stderr);
        return 2;
    }
    const int channels = atoi(argv[2]);
    const long rate = atol(argv[3]);
    const long frames = atol(argv[4]);
    const double frequency = atof(argv[5]);
    const double amplitude = atof(argv[6]);
    // Text that is not a number converts to 0, so it is refused for channels and rate but gives an
    // empty tone for frames.
    if (channels < 1 || channels > 2 || rate <= 0 || frames < 0)
        return 2;
    FILE* out = fopen(argv[1], "wb");
    if (!out)
        return 1;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.5f) != 0)
        return 1;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // Links of a chained file need serial numbers of their own.
    ogg_stream_init(&stream, argc == 8 ? atoi(argv[7]) : 1);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    bool ok = true;
    // Flushing forces the headers out even if a page is not full, so that audio begins on a new
    // page, as Vorbis in Ogg requires. After a failed write the loop still drains pages but writes
    // no more.
    while (ogg_stream_flush(&stream, &page) != 0)
        ok = ok && WritePage(out, page);

    // Radians per frame: 441 Hz at a rate of 44100 gives 2π/100, a cycle of 100 frames.
    const double step = 2.0 * M_PI * frequency / double(rate);
    long done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass gets 0.
        long count = frames - done < 1024 ? frames - done : 1024;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (long i = 0; i < count; ++i) {
                // Counting from the start of the tone, not of the block, keeps the phase
                // continuous between blocks.
                float value = float(amplitude * std::sin(step * double(done + i)));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = value;
            }
            done += count;
        }
        // A count of 0 tells the encoder that the input is over, so it can mark the last packet.
        vorbis_analysis_wrote(&dsp, int(count > 0 ? count : 0));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (!ended && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = ok && WritePage(out, page);
                    ended = ogg_page_eos(&page) != 0;
                }
            }
        }
        if (count <= 0 && !ended) {
            // Everything is in; push out what the stream still holds.
            while (ogg_stream_flush(&stream, &page) != 0) {
                ok = ok && WritePage(out, page);
                ended = ended || ogg_page_eos(&page) != 0;
            }
            ended = true;
        }
    }

    // The info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // fclose comes first in the condition so that it runs even after a failed write; it also
    // reports errors in flushing buffered data.
    ok = fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}
