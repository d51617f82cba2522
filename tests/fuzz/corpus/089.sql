CREATE TABLE pisysparameter(
  fitemid INTEGER,
  fname VARCHAR(100),
  fparameter VARCHAR(255),
  fhide INTEGER DEFAULT 0,
  findex INTEGER
)