/*
 * Holds the message texts of the error kinds and the two functions that alter a message. The texts
 * are UTF-8 and carry no full stop; WithFullStop adds it.
 */
#include "calc/number/errors.h"

namespace hensai {

EConvertError EConvertError::NotInteger(const std::string& text)
{
    return EConvertError("'" + text + "' は整数ではありません");
}

EConvertError EConvertError::NotReal(const std::string& text)
{
    return EConvertError("'" + text + "' は浮動小数点数ではありません");
}

EIntOverflow::EIntOverflow() : Error("整数のオーバーフロー") {}
EZeroDivide::EZeroDivide() : Error("0 による浮動小数点数除算") {}
EInvalidOp::EInvalidOp() : Error("不正な浮動小数点数演算命令") {}
EOverflow::EOverflow() : Error("浮動小数点数のオーバーフロー") {}
EFCreateError::EFCreateError(const std::string& path) : Error("ファイル " + path + " を作成できません") {}
EWriteError::EWriteError() : Error("ストリームへの書き込みエラー") {}

// Throwing the reference itself would copy only its Error part and lose the kind, so the kind is
// found by dynamic_cast and a new object is thrown.
void RaiseNamed(const Error& error, const std::string& name)
{
    const std::string message = name + ": " + error.what();
    if (dynamic_cast<const EIntOverflow*>(&error))
        throw EIntOverflow(message);
    if (dynamic_cast<const EZeroDivide*>(&error))
        throw EZeroDivide(message);
    if (dynamic_cast<const EInvalidOp*>(&error))
        throw EInvalidOp(message);
    if (dynamic_cast<const EOverflow*>(&error))
        throw EOverflow(message);
    if (dynamic_cast<const EConvertError*>(&error))
        throw EConvertError(message);
    if (dynamic_cast<const EEventError*>(&error))
        throw EEventError(message);
    // Kinds not tested above, such as EWriteError, arrive here and go on as a plain Error.
    throw Error(message);
}

// The cast to unsigned matters where char is signed: the last byte of a Japanese character would
// otherwise be negative and get no full stop.
std::string WithFullStop(std::string message)
{
    // In UTF-8 as in code page 932, a multi-byte character never ends in a
    // byte of 0x2E or lower, so testing the last byte is enough.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        message += '.';
    return message;
}

}  // namespace hensai
