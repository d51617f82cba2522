select * from t where a = :p1 and b = ? and c = ? -- trailing comment
