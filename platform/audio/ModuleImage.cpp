#include "platform/audio/ModuleImage.h"

#include <libopenmpt/libopenmpt.h>

#include <memory>

#include "platform/audio/ModuleStream.h"
#include "platform/audio/VectorState.h"

namespace {
struct ModuleDestroyer {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
}  // namespace

int StoreOpenMptError(int, void*) {
    return OPENMPT_ERROR_FUNC_RESULT_STORE;
}

void PrepareLibOpenMpt() {
    // libopenmpt sets up its shared tables for any module it creates, one it rejects too: a
    // byte that is no module costs nothing more.
    const std::uint8_t junk = 0;
    openmpt_module* module =
        openmpt_module_create_from_memory2(&junk, sizeof junk, openmpt_log_func_silent, nullptr,
                                           &StoreOpenMptError, nullptr, nullptr, nullptr, nullptr);
    if (module != nullptr) {
        openmpt_module_destroy(module);
    }
}

Result ReadModuleImage(std::FILE* file, std::int64_t offset, std::int64_t length,
                       ModuleImage& image) {
    ClearUpperVectorState();
    ModuleStream stream(file, offset, length);
    // The load only checks the module and learns its extent: the scan of its subsongs and
    // their lengths, which costs most of a load, is the decoder's business at start.
    const openmpt_module_initial_ctl kCheckOnly[] = {{"load.skip_subsongs_init", "1"},
                                                     {nullptr, nullptr}};
    int error = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    const std::unique_ptr<openmpt_module, ModuleDestroyer> module(
        openmpt_module_create2(ModuleStream::Callbacks(), &stream, openmpt_log_func_silent, nullptr,
                               &StoreOpenMptError, nullptr, &error, &message, kCheckOnly));
    Result result;
    if (message != nullptr) {
        result.detail = message;
        openmpt_free_string(message);
    }
    if (stream.OutOfMemory() || error == OPENMPT_ERROR_OUT_OF_MEMORY) {
        result.kind = FailureKind::kOutOfMemory;
    } else if (stream.ReadFailed()) {
        result.kind = FailureKind::kReadFailed;
    } else if (module == nullptr) {
        result.kind = FailureKind::kNotAModule;
    } else {
        image.bytes = std::move(stream.Captured());
        image.bytes.shrink_to_fit();
        image.length = length;
    }
    return result;
}
