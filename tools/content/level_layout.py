"""Where things are in the gameplay world. Shared by the generators of the world,
the vehicles, the HUD and the missions, so that a zone is on the road the world
draws and a spawn is on the ground the terrain has.

Axes: x east, z north, y up; one unit is one metre. The ground of the land is at
y = 0 (the terrain is flattened there); the sea surface is at SEA_LEVEL and the sea
is east of COAST_X. Angles are Euler degrees; a heading of 0 faces north (+z),
90 faces east (+x)."""

WORLD_HALF = 700            # the terrain covers -700..700 on x and z
SEA_LEVEL = -1.0            # water surface
SEA_BED = -9.0              # terrain height under open water
COAST_X = 420               # the quay edge: land west of it, sea east of it
ROAD_WIDTH = 12             # two lanes, drive on the right

# Main roads as straight segments (x0, z0) -> (x1, z1). Every crossing is a junction.
ROADS = {
    "SouthRoad":  ((-460, -300), (400, -300)),   # depot (west end) to the port (east end)
    "MainStreet": ((-460, 0), (410, 0)),         # through the city to the quay
    "NorthRoad":  ((-460, 300), (320, 300)),     # army base (west end) to the prison (east end)
    "WestAve":    ((-300, -400), (-300, 420)),
    "CenterAve":  ((0, -300), (0, 300)),
    "EastAve":    ((250, -300), (250, 330)),
}

# Named places: (x, y, z) of the place's centre on the ground (or water surface).
PLACES = {
    "Depot":          (-440, 0, -300),   # truck yard at the west end of SouthRoad
    "DepotRamp":      (-440, 0, -250),   # loading ramp in the depot
    "DepotPad":       (-470, 0, -350),   # helipad at the depot
    "City":           (-150, 0, 0),      # city blocks around MainStreet west of CenterAve
    "PoliceStation":  (-150, 0, 40),     # north side of MainStreet, doors facing the street
    "Prison":         (300, 0, 350),     # walled yard at the east end of NorthRoad
    "PrisonPad":      (330, 0, 390),     # helipad inside the prison walls
    "Port":           (360, 0, -150),    # port yard between SouthRoad and MainStreet, west of the quay
    "Quay":           (410, 0, -100),    # the quay edge (land side)
    "CruiseShip":     (470, SEA_LEVEL, -100),  # the cruise ship at its berth, heading north
    "ShipLane":       (500, SEA_LEVEL, 200),   # open water north of the berth
    "IslandDock":     (560, SEA_LEVEL, 480),   # the dock of the island across the water
    "Island":         (630, 0, 520),     # a small island with a dock on its west side
    "ArmyBase":       (-450, 0, 360),    # fenced base at the west end of NorthRoad
    "Checkpost":      (-380, 0, 300),    # barrier and guard hut on NorthRoad at the base gate
    "BasePad":        (-480, 0, 420),    # helipad inside the base
    "CityPad":        (60, 0, 250),      # helipad north-east of the city
    "JetskiStart":    (480, SEA_LEVEL, -420),  # open water south of the port
}
