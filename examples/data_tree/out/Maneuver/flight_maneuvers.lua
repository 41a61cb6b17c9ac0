-- FlightManeuvers exported from Maya using the FlightManeuvers Exporter version 1.00


flightManeuvers = { }

flightManeuvers[0] =
{
    name = "barrelRoll",
    points =
    {
        {
           forward                           = {0.000000, 0.000000, 1.000000},
           up                                = {-0.000000, -1.000000, 0.000000},
           wishForwardBackwardSpeed          = 150.000000,
           wishLeftRightSpeed                = 0.000000,
           wishUpDownSpeed                   = 0.000000,
           wishRotationXSpeed                = 0.000000,
           wishRotationYSpeed                = 0.000000,
           wishRotationZSpeed                = 90.000000,
           timeDelay                         = 0.000000,
           ignoreOrientation                 = 0,
           accelerationMultiplier            = 1.500000,
           rotationAccelerationMultiplier    = 2.000000,
        },
        {
           forward                           = {0.000000, -0.000000, 1.000000},
           up                                = {0.000000, 1.000000, 0.000000},
           wishForwardBackwardSpeed          = 300.000000,
           wishLeftRightSpeed                = 0.000000,
           wishUpDownSpeed                   = 0.000000,
           wishRotationXSpeed                = 0.000000,
           wishRotationYSpeed                = 0.000000,
           wishRotationZSpeed                = 0.000000,
           timeDelay                         = 0.000000,
           ignoreOrientation                 = 0,
           accelerationMultiplier            = 1.500000,
           rotationAccelerationMultiplier    = 2.000000,
        },
    },
}

flightManeuvers[1] =
{
    name = "climb",
    points =
    {
        {
           forward                           = {0.000000, 0.707107, 0.707107},
           up                                = {-0.000000, 0.707107, -0.707107},
           wishForwardBackwardSpeed          = 120.000000,
           wishLeftRightSpeed                = 0.000000,
           wishUpDownSpeed                   = 40.000000,
           wishRotationXSpeed                = 0.000000,
           wishRotationYSpeed                = 0.000000,
           wishRotationZSpeed                = 0.000000,
           timeDelay                         = 2.500000,
           ignoreOrientation                 = 1,
           accelerationMultiplier            = 1.000000,
           rotationAccelerationMultiplier    = 0.000000,
        },
    },
}

