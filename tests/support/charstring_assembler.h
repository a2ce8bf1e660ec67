// Hand-made Type 1 bytes for tests that need what no assembler writes: plain charstring numbers and
// operators, and eexec/charstring encryption with four zero bytes in front (lenIV 4).
#pragma once

#include <cstdint>
#include <string>

namespace zen_test {

std::string cs_number(int32_t value);
// Operator code as the decoder numbers it: 0-31 one byte, 32 + n the escape 12 n.
std::string cs_op(int code);
std::string charstring_encrypt(const std::string &plain);
std::string eexec_encrypt(const std::string &plain);
// A PFA with a binary eexec part holding private_text, and the usual zero trailer.
std::string binary_pfa(const std::string &clear_text, const std::string &private_text);
// "<prefix><length> RD <encrypted charstring><suffix>"; length_text replaces the true length when given.
std::string rd_entry(const std::string &prefix, const std::string &plain, const std::string &suffix,
                     const std::string &length_text = "");

}  // namespace zen_test
