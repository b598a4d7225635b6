#include "client/OzyClient_Clinic/views/ClinicOperations.h"

void RegisterClinicOperations()
{
    // The module's operations are made here as its views come.
}
