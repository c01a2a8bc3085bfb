#pragma once

#include "Exception.h"

// A misuse of the settings containers: an index outside the list or a
// property name that cannot be stored.
class EContainerError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};
