#pragma once

#include "Exception.h"

// A text command could not be carried out: a conversion service failed to
// load or to convert. The message is the service's own; the command that
// catches it puts "文本处理失败：" in front.
class ETextProcessError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};
