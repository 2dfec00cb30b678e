/*
 * Fills the "{}" slots of a warning template through the shared number-filling helper.
 */
#include "mspub/quill/quill_messages.h"

#include "common/text_format.h"

namespace tw::quill_messages {

std::string format(std::string_view text, std::initializer_list<std::uint64_t> numbers) {
    return fill_numbers(text, numbers);
}

}  // namespace tw::quill_messages
