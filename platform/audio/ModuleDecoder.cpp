#include "platform/audio/ModuleDecoder.h"

#include <libopenmpt/libopenmpt.h>

#include <new>

#include "platform/audio/ModuleStream.h"
#include "platform/audio/VectorState.h"

namespace {
// Repeat the song forever: game music loops, and libopenmpt joins the end to the start.
constexpr std::int32_t kRepeatForever = -1;
constexpr std::int32_t kPlayOnce = 0;
}  // namespace

std::unique_ptr<ModuleDecoder> ModuleDecoder::Create(const ModuleImage& image,
                                                     const DecoderSettings& settings) {
    ClearUpperVectorState();
    ModuleStream stream(image.bytes, image.length);
    openmpt_module* module =
        openmpt_module_create2(ModuleStream::Callbacks(), &stream, openmpt_log_func_silent, nullptr,
                               &StoreOpenMptError, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ModuleDecoder> decoder(new (std::nothrow) ModuleDecoder(module));
    if (decoder == nullptr) {
        openmpt_module_destroy(module);
        return nullptr;
    }
    // A song played once ends with a short read; the next read starts it again, so a song
    // resumed after its end plays from the start.
    openmpt_module_ctl_set_text(module, "play.at_end", "continue");
    decoder->SetRepeat(settings.repeat);
    // Known from loading; kept so that the renderer may ask under its lock.
    decoder->m_duration = openmpt_module_get_duration_seconds(module);
    if (!settings.dither) {
        openmpt_module_ctl_set_integer(module, "dither", 0);
    }
    return decoder;
}

ModuleDecoder::~ModuleDecoder() {
    openmpt_module_destroy(m_module);
}

std::size_t ModuleDecoder::Read(std::int32_t rate, std::size_t frames, std::int16_t* out) {
    return openmpt_module_read_interleaved_stereo(m_module, rate, frames, out);
}

double ModuleDecoder::DurationSeconds() const {
    return m_duration;
}

double ModuleDecoder::PositionSeconds() const {
    return openmpt_module_get_position_seconds(m_module);
}

void ModuleDecoder::Seek(double seconds) {
    openmpt_module_set_position_seconds(m_module, seconds);
}

void ModuleDecoder::SetRepeat(bool repeat) {
    openmpt_module_set_repeat_count(m_module, repeat ? kRepeatForever : kPlayOnce);
}

std::string ModuleDecoder::Artist() const {
    const char* artist = openmpt_module_get_metadata(m_module, "artist");
    std::string text = artist != nullptr ? artist : "";
    openmpt_free_string(artist);
    return text;
}
