CREATE TABLE kn_colours(
  fitemid INTEGER,
  fhide INTEGER DEFAULT 0,
  fconductor VARCHAR(40),
  fcolour VARCHAR(20)
)